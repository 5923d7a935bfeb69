/*
 * Enters the camera settings and the tracking component in the global type registry, each under a
 * string name that does not follow a rename of the C++ class by itself.
 */
#include "game/cameras/CameraTypes.h"

#include "game/cameras/CameraSystemSettings.h"
#include "game/cameras/CameraTrackingSystem.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterCameraTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<CameraSystemSettings>("tarvo.Vantor.Gameplay.CameraSystemSettings");
  registry.Register<CameraTrackingSystem>("tarvo.Vantor.Gameplay.CameraTrackingSystem");
}

}  // namespace tarvo::Vantor::Gameplay
