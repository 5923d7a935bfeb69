/*
 * Shared helpers for single-pointer inputs: they find the tagged player object, report a missing
 * object or handler by exception, and pass receivers on to the input module.
 */
#include <string>

#include "commons/input/BaseSinglePointerInput.h"
#include "platform/input/InputModule.h"

namespace tarvo::Commons::Input::detail {
namespace {
constexpr const char* kPlayerTag = "Player";

std::string Describe(const platform::Component& input) {
  // A component with an empty type name is called input, so the message still reads like: input on
  // 'Button'.
  const std::string& type = input.TypeName();
  return (type.empty() ? std::string("input") : type) + " on '" + input.gameObject().name() + "'";
}
}  // namespace

// Returns a reference, so callers need no null check: a missing player throws.
platform::GameObject& FindPlayerObject() {
  platform::GameObject* player = platform::GameObject::FindWithTag(kPlayerTag);
  if (player == nullptr)
    throw MissingObjectError(std::string("no scene object is tagged \"") + kPlayerTag +
                             "\" to handle the input");
  return *player;
}

void ThrowMissingHandler(const platform::Component& input) {
  throw MissingObjectError(Describe(input) + ": the object tagged \"" + kPlayerTag +
                           "\" has no input handler of the kind this input drives");
}

int ExpectedPointerId() {
  return platform::input::TouchSupported() ? 0 : -1;
}

// Does nothing when there is no input module, and so does the removal below.
void AddPointerReceiver(platform::Component& input) {
  if (auto* module = platform::input::InputModule::TryGet()) module->AddReceiver(input);
}

void RemovePointerReceiver(platform::Component& input) {
  if (auto* module = platform::input::InputModule::TryGet()) module->RemoveReceiver(input);
}

}  // namespace tarvo::Commons::Input::detail
