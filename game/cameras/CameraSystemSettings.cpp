/*
 * Binds the camera tuning fields to the string keys they are described by in the type builder.
 * Reflect is a static member of the class, which is what lets it take the addresses of the private
 * fields.
 */
#include "game/cameras/CameraSystemSettings.h"

#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void CameraSystemSettings::Reflect(platform::content::TypeBuilder<CameraSystemSettings>& b) {
  b.Field("followX", &CameraSystemSettings::followX);
  b.Field("followY", &CameraSystemSettings::followY);
  b.Field("followZ", &CameraSystemSettings::followZ);
  b.Field("xSmoothTime", &CameraSystemSettings::xSmoothTime);
  b.Field("ySmoothTime", &CameraSystemSettings::ySmoothTime);
  b.Field("zSmoothTime", &CameraSystemSettings::zSmoothTime);
  b.Field("rotationSlerpSpeed", &CameraSystemSettings::rotationSlerpSpeed);
  // Camera tracking divides by this value after raising it to at least 1.
  b.Field("rocketCountIntervalToUpdateCameraOffset",
          &CameraSystemSettings::rocketCountIntervalToUpdateCameraOffset);
  b.Field("yPosToAdd", &CameraSystemSettings::yPosToAdd);
  b.Field("zPosToAdd", &CameraSystemSettings::zPosToAdd);
  b.Field("cameraPositionTweenTime", &CameraSystemSettings::cameraPositionTweenTime);
}

}  // namespace tarvo::Vantor::Gameplay
