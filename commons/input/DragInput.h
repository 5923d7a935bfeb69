#pragma once

#include <glm/glm.hpp>

#include "commons/input/BaseSinglePointerInput.h"
#include "commons/input/InputHandlers.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/input/PointerEvents.h"

namespace tarvo::Commons::Input {

// Drags an object in the input's own space: each drag reports how far the pointer's raycast
// point moved since the previous event, in the input's local space, clamped in length to
// maxDragMagnitudePerFrame.
class DragInput final : public BaseSinglePointerInput<IDragInputHandler>,
                        public platform::input::IPointerDownHandler,
                        public platform::input::IDragHandler,
                        public platform::input::IPointerUpHandler {
 public:
  // Local-space units per event.
  float maxDragMagnitudePerFrame = 0.5f;

  void OnPointerDown(const platform::input::PointerEventData& eventData) override;
  void OnDrag(const platform::input::PointerEventData& eventData) override;
  void OnPointerUp(const platform::input::PointerEventData& eventData) override;

  static void Reflect(platform::content::TypeBuilder<DragInput>& b);

 protected:
  void Awake() override;
  void OnEnable() override { Enable(); }
  void OnDisable() override { Disable(); }

 private:
  glm::vec3 previousLocalHitPos{0.0f};
  float maxSqrDragMagnitudePerFrame = 0.25f;
};

}  // namespace tarvo::Commons::Input
