#pragma once

#include <cstdint>

#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Vantor::Gameplay {

// Tuning of the camera rig: which axes follow the player and how smoothly, how fast the rig
// turns into the track's frame, and how the camera backs off as the rocket stack grows.
class CameraSystemSettings : public platform::content::SettingsAsset {
 public:
  CameraSystemSettings() = default;
  CameraSystemSettings(bool followX, bool followY, bool followZ, float xSmoothTime,
                       float ySmoothTime, float zSmoothTime, float rotationSlerpSpeed,
                       std::int32_t rocketCountIntervalToUpdateCameraOffset, float yPosToAdd,
                       float zPosToAdd, float cameraPositionTweenTime = 2.0f)
      : followX(followX),
        followY(followY),
        followZ(followZ),
        xSmoothTime(xSmoothTime),
        ySmoothTime(ySmoothTime),
        zSmoothTime(zSmoothTime),
        rotationSlerpSpeed(rotationSlerpSpeed),
        rocketCountIntervalToUpdateCameraOffset(rocketCountIntervalToUpdateCameraOffset),
        yPosToAdd(yPosToAdd),
        zPosToAdd(zPosToAdd),
        cameraPositionTweenTime(cameraPositionTweenTime) {}

  // Whether the rig follows the target's world x, y and z coordinates.
  bool FollowX() const { return followX; }
  bool FollowY() const { return followY; }
  bool FollowZ() const { return followZ; }
  // Seconds the smoothing of each axis takes to close most of the gap.
  float XSmoothTime() const { return xSmoothTime; }
  float YSmoothTime() const { return ySmoothTime; }
  float ZSmoothTime() const { return zSmoothTime; }
  // Share of the remaining turn toward the track's frame closed per second.
  float RotationSlerpSpeed() const { return rotationSlerpSpeed; }
  // The camera offset steps at every multiple of this many stacked rockets; at least 1.
  std::int32_t RocketCountIntervalToUpdateCameraOffset() const {
    return rocketCountIntervalToUpdateCameraOffset;
  }
  // World units added to the camera's local y and z per interval step.
  float YPosToAdd() const { return yPosToAdd; }
  float ZPosToAdd() const { return zPosToAdd; }
  // Seconds of scaled frame time the offset tween takes.
  float CameraPositionTweenTime() const { return cameraPositionTweenTime; }

  static void Reflect(platform::content::TypeBuilder<CameraSystemSettings>& b);

 private:
  bool followX = false;
  bool followY = false;
  bool followZ = false;
  float xSmoothTime = 0.0f;
  float ySmoothTime = 0.0f;
  float zSmoothTime = 0.0f;
  float rotationSlerpSpeed = 0.0f;
  std::int32_t rocketCountIntervalToUpdateCameraOffset = 1;
  float yPosToAdd = 0.0f;
  float zPosToAdd = 0.0f;
  float cameraPositionTweenTime = 2.0f;
};

}  // namespace tarvo::Vantor::Gameplay
