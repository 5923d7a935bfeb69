/*
 * Hooks a pointer press up to a tap handler, leaving the choice of presses and the handler itself
 * to the base class.
 */
#pragma once

#include "commons/input/BaseSinglePointerInput.h"
#include "commons/input/InputHandlers.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/input/PointerEvents.h"

namespace tarvo::Commons::Input {

// Reports each accepted press at its raycast's screen position.
class TapInput final : public BaseSinglePointerInput<ITapInputHandler>,
                       public platform::input::IPointerDownHandler {
 public:
  void OnPointerDown(const platform::input::PointerEventData& eventData) override;

  static void Reflect(platform::content::TypeBuilder<TapInput>& b);

 protected:
  // The base class has its setup and its switching on and off in plain methods; these three
  // overrides tie them to the component's life cycle.
  void Awake() override { Initialize(transform()); }
  void OnEnable() override { Enable(); }
  void OnDisable() override { Disable(); }
};

}  // namespace tarvo::Commons::Input
