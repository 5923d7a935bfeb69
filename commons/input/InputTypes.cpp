/*
 * Ties each input and ray component to the name the content type registry knows it by.
 */
#include "commons/input/InputTypes.h"

#include "commons/input/DragInput.h"
#include "commons/input/FloatingJoystickInput.h"
#include "commons/input/SceneObjectPicker.h"
#include "commons/input/ScreenRaycaster.h"
#include "commons/input/TapInput.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Input {

// Each name is a literal separate from its class, so renaming a class leaves the registered name
// unchanged until the string is edited too.
void RegisterInputTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<DragInput>("tarvo.Commons.Input.DragInput");
  registry.Register<TapInput>("tarvo.Commons.Input.TapInput");
  registry.Register<FloatingJoystickInput>("tarvo.Commons.Input.FloatingJoystickInput");
  registry.Register<ScreenRaycaster>("tarvo.Commons.Input.ScreenRaycaster");
  registry.Register<SceneObjectPicker>("tarvo.Commons.Input.SceneObjectPicker");
}

}  // namespace tarvo::Commons::Input
