/*
 * Tells what lies ahead of a transform by sweeping an upright capsule along its forward axis.
 * Initialize stores the settings and the transform and must run before GetObstacle, which reads
 * the transform's current pose on each call and keeps nothing between calls.
 */
#include "game/player/ObstacleDetector.h"

#include "game/gameplay/GameLayers.h"
#include "platform/content/TypeBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tarvo::Vantor::Gameplay {

void ObstacleDetector::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  b.Field("range", &Settings::range);
  b.Field("radius", &Settings::radius);
  b.Field("obstacleLayer", &Settings::obstacleLayer);
}

void ObstacleDetector::Initialize(const Settings& settings_,
                                  platform::Transform& detectorTransform_) {
  settings = settings_;
  detectorTransform = platform::Ref<platform::Transform>(detectorTransform_);
}

ObstacleDetector::Result ObstacleDetector::GetObstacle() const {
  const platform::Transform& origin = *detectorTransform;
  const glm::vec3 centre = origin.position();
  // The capsule's two end points lie 0.5 above and below the centre along world y, whatever the
  // tilt of the detector.
  const glm::vec3 halfHeight(0.0f, 0.5f, 0.0f);
  platform::RaycastHit hit;
  if (!platform::Physics::CapsuleCast(centre - halfHeight, centre + halfHeight, settings.Radius(),
                                      origin.forward(), hit, settings.Range(),
                                      settings.ObstacleLayer()))
    return Result{};
  platform::GameObject& obstacle = hit.collider->gameObject();
  return Result{obstacle.GetInstanceID(), hit.point, obstacle.layer() == GameLayers::CONTAINER};
}

}  // namespace tarvo::Vantor::Gameplay
