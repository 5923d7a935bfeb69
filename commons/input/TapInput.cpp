/*
 * Sends a press to the handler as soon as the pointer goes down, without waiting for its release,
 * unless ShouldProcessInput rejects it.
 */
#include "commons/input/TapInput.h"

#include "platform/content/TypeBuilder.h"

namespace tarvo::Commons::Input {

void TapInput::Reflect(platform::content::TypeBuilder<TapInput>&) {}

void TapInput::OnPointerDown(const platform::input::PointerEventData& eventData) {
  if (!ShouldProcessInput(eventData)) return;
  Handler().HandleTap(eventData.pointerCurrentRaycast.screenPosition);
}

}  // namespace tarvo::Commons::Input
