#pragma once

#include <glm/glm.hpp>

#include "commons/input/BaseSinglePointerInput.h"
#include "game/player/ISwipeInputHandler.h"
#include "game/player/InputSettings.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/EngineEvent.h"
#include "platform/input/PointerEvents.h"

namespace tarvo::Vantor::Gameplay {

// The game's steering, on the full-screen input object: a press starts the ride, and each
// drag reports the sideways movement since the previous one as a fraction of the swipe radius,
// the movement first clamped in length to that radius.
class SwipeInput final : public Commons::Input::BaseSinglePointerInput<ISwipeInputHandler>,
                         public platform::input::IPointerDownHandler,
                         public platform::input::IDragHandler,
                         public platform::input::IPointerUpHandler {
 public:
  // Raised on every accepted pointer down, after the handler heard of it (the tutorial).
  static inline platform::EngineEvent<> OnPointerPressed;

  SwipeInput() = default;
  explicit SwipeInput(const InputSettings& settings) : inputSettings(settings) {}

  void OnPointerDown(const platform::input::PointerEventData& eventData) override;
  void OnDrag(const platform::input::PointerEventData& eventData) override;
  void OnPointerUp(const platform::input::PointerEventData& eventData) override;

  const InputSettings& GetInputSettings() const { return inputSettings; }
  // Pixels; set on creation from the screen size.
  float JoystickRadius() const { return joystickRadius; }
  // Pixels: where the finger was at the previous accepted down or drag.
  glm::vec2 JoystickCenterPos() const { return joystickCenterPos; }

  static void Reflect(platform::content::TypeBuilder<SwipeInput>& b);

 protected:
  void Awake() override;
  void OnEnable() override { Enable(); }
  void OnDisable() override { Disable(); }

 private:
  InputSettings inputSettings;
  float joystickRadius = 0.0f;
  glm::vec2 joystickCenterPos{0.0f};
};

// Registers the input's content types: SwipeInput and InputSettings. Safe to call more than
// once.
void RegisterInputTypes();

}  // namespace tarvo::Vantor::Gameplay
