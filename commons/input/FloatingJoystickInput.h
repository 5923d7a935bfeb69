#pragma once

#include <glm/glm.hpp>

#include "commons/input/BaseSinglePointerInput.h"
#include "commons/input/InputHandlers.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/input/PointerEvents.h"

namespace tarvo::Commons::Input {

// A joystick that appears where the finger goes down: the press starts it, and every frame it
// follows the pointer (finger 0 on touch devices, else the held primary mouse button) through
// its visual, which sends the stick's value back; the pointer's release lifts it.
class FloatingJoystickInput final : public BaseSinglePointerInput<IJoystickInputHandler>,
                                    public platform::input::IPointerDownHandler {
 public:
  void OnPointerDown(const platform::input::PointerEventData& eventData) override;

  // The visual's stick value, passed on to the handler as (v.x, v.y, 0).
  void SendValueToInputHandler(const glm::vec2& v);

  // nullptr when none is set or it is gone. The visual must be a component.
  IFloatingJoystickVisualHandler* VisualHandler() const;
  void SetVisualHandler(IFloatingJoystickVisualHandler* handler);

  bool JoystickStarted() const { return joystickStarted; }

  static void Reflect(platform::content::TypeBuilder<FloatingJoystickInput>& b);

 protected:
  void Awake() override { Initialize(transform()); }
  void OnEnable() override { Enable(); }
  void OnDisable() override { Disable(); }
  void Update() override;
  void LevelEnded() override;

 private:
  bool joystickStarted = false;
  IFloatingJoystickVisualHandler* visualHandler = nullptr;  // valid while visualComponent lives
  platform::Ref<platform::Component> visualComponent;
};

}  // namespace tarvo::Commons::Input
