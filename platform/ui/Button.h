#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace platform::ui {

class Graphic;

// A call a button makes on click, set in content: a public operation without arguments of a
// component, by name. The operation must be registered with RegisterButtonAction.
struct ButtonCall {
  Ref<Component> target;
  std::string method;

  static void Reflect(content::TypeBuilder<ButtonCall>& b);
};

// Makes `method` of components of type T callable from content button calls. `fullTypeName` is
// T's registered type name. Registering twice keeps the first.
void RegisterButtonAction(const std::string& fullTypeName, const std::string& method,
                          std::function<void(Component&)> action);
template <class T>
void RegisterButtonAction(const std::string& fullTypeName, const std::string& method,
                          void (T::*member)()) {
  RegisterButtonAction(fullTypeName, method,
                       [member](Component& c) { (static_cast<T&>(c).*member)(); });
}

// A pressable rect. The event system sends it the presses that land on it: it shows the
// pressed colour while held and clicks when the same pointer is released inside its rect
// while it is still interactable and active. A non-interactable button takes no presses.
class Button : public Component {
 public:
  bool interactable = true;
  // Tinted by state; the Image or Text on the same object when not set.
  Ref<Graphic> targetGraphic;
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  // Made on click, in order, after the onClick subscribers.
  std::vector<ButtonCall> onClickCalls;

  // Raised on each click.
  Event<> onClick;
  // Raised on a click of any button, before its own subscribers (interface sounds, traces).
  static inline EngineEvent<Button&> OnAnyClick;

  void SetInteractable(bool value);
  bool pressed() const { return pressedPointer_ != kNoPointer; }
  // Clicks as a released press would: subscribers, then the content calls. Does nothing when
  // not interactable or not active.
  void Press();

  // From the event system: a press of `pointerId` starts on the button; the pointer moved to
  // / was released at `screenPosition` (pixels).
  void PointerDown(int pointerId);
  void PointerMoved(int pointerId, const glm::vec2& screenPosition);
  void PointerUp(int pointerId, const glm::vec2& screenPosition);
  // The press of `pointerId` ends without a click (the event system went away).
  void CancelPress(int pointerId);

  static void Reflect(content::TypeBuilder<Button>& b);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static constexpr int kNoPointer = -1000;
  // Throws when a call names no target or no action of its target. Content calls it when the
  // button is loaded, so a panel opened during play checks nothing again.
  void CheckCalls();
  void ApplyTint();
  Graphic* target() const;

  int pressedPointer_ = kNoPointer;
  bool pressedInside_ = false;
  bool callsChecked_ = false;
};

}  // namespace platform::ui
