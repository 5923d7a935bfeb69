/*
 * Turns pointer presses and moves into drag calls on the handler. OnPointerDown records the
 * starting point, and each OnDrag measures from the last recorded point and moves it on.
 */
#include "commons/input/DragInput.h"

#include "platform/content/TypeBuilder.h"
#include "platform/core/MathUtil.h"

namespace tarvo::Commons::Input {

void DragInput::Reflect(platform::content::TypeBuilder<DragInput>& b) {
  b.Field("maxDragMagnitudePerFrame", &DragInput::maxDragMagnitudePerFrame);
}

void DragInput::Awake() {
  Initialize(transform());
  // Squared once so that OnDrag can compare squared lengths without a square root.
  maxSqrDragMagnitudePerFrame = maxDragMagnitudePerFrame * maxDragMagnitudePerFrame;
}

void DragInput::OnPointerDown(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  previousLocalHitPos = GetCurrentRaycastLocalPosition(eventData);
  Handler().HandleDragStart(eventData.pointerCurrentRaycast.worldPosition, eventData.position);
}

void DragInput::OnDrag(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  const glm::vec3 local = GetCurrentRaycastLocalPosition(eventData);
  glm::vec3 delta = local - previousLocalHitPos;
  // With a limit of 0.5, a move of (3, 4, 0) has squared length 25, above 0.25, and becomes (0.3,
  // 0.4, 0).
  if (glm::dot(delta, delta) > maxSqrDragMagnitudePerFrame)
    delta = platform::math::Normalize(delta) * maxDragMagnitudePerFrame;
  // Stores the true point, not the clamped one, so the cut-off part of a fast move is dropped
  // rather than caught up later.
  previousLocalHitPos = local;
  Handler().HandleDragInput(delta);
}

void DragInput::OnPointerUp(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  Handler().HandleDragStop();
}

}  // namespace tarvo::Commons::Input
