#pragma once

#include <type_traits>

#include <glm/glm.hpp>

#include "commons/input/IInputHandler.h"
#include "commons/input/MissingObjectError.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/input/PointerEvents.h"

namespace tarvo::Commons::Input {

namespace detail {
// The scene object tagged "Player"; throws MissingObjectError when there is none.
platform::GameObject& FindPlayerObject();
[[noreturn]] void ThrowMissingHandler(const platform::Component& input);
int ExpectedPointerId();
// The component becomes (stops being) a receiver of the current engine's pointer events.
void AddPointerReceiver(platform::Component& input);
void RemovePointerReceiver(platform::Component& input);
}  // namespace detail

// Base of the single-pointer inputs on the full-screen input object. Live only between a
// level's start and the player's completion or failure of it; follows one pointer only (the
// first finger on touch devices, the primary mouse button elsewhere); drives the handler T
// found at each level start on the object tagged "Player". Each flavour calls Initialize on
// creation, Enable when enabled and Disable when disabled, and handles the pointer events it
// needs, checking ShouldProcessInput first.
template <class T>
class BaseSinglePointerInput : public platform::Component {
  static_assert(std::is_base_of_v<IInputHandler, T>, "the handler must be an IInputHandler");

 public:
  ~BaseSinglePointerInput() override { Unsubscribe(); }

  // 0 when the device supports touch, -1 (the primary mouse button) otherwise.
  static int GetExpectedPointerId() { return detail::ExpectedPointerId(); }

  bool IsActive() const { return active; }
  int ExpectedPointerId() const { return expectedPointerId; }
  // The handler found at the last level start, or nullptr (none found, or it is gone).
  T* InputHandler() const {
    return inputHandlerComponent.Get() != nullptr ? inputHandler : nullptr;
  }

 protected:
  BaseSinglePointerInput() = default;

  void Initialize(platform::Transform& transform) {
    myTransform = platform::Ref<platform::Transform>(transform);
  }

  void Enable() {
    active = false;
    expectedPointerId = GetExpectedPointerId();
    if (!subscribed_) {
      Levels::LevelEvents::OnLevelStarted.Subscribe(this, &BaseSinglePointerInput::LevelStarted);
      Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(this,
                                                             &BaseSinglePointerInput::LevelEnded);
      Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(this,
                                                          &BaseSinglePointerInput::LevelEnded);
      subscribed_ = true;
    }
    detail::AddPointerReceiver(*this);
  }

  void Disable() {
    Unsubscribe();
    detail::RemovePointerReceiver(*this);
  }

  // Goes live and looks the handler up afresh. Throws MissingObjectError when no object is
  // tagged "Player"; an object without a T leaves the handler empty.
  virtual void LevelStarted(int /*level*/) {
    active = true;
    inputHandler = nullptr;
    inputHandlerComponent.Reset();
    platform::GameObject& player = detail::FindPlayerObject();
    for (const auto& c : player.components()) {
      if (c->IsDestroying()) continue;
      if (T* handler = dynamic_cast<T*>(c.get())) {
        inputHandler = handler;
        inputHandlerComponent = platform::Ref<platform::Component>(*c);
        break;
      }
    }
  }

  // Goes dead and tells the handler. With no handler there is nothing to tell: failing here
  // would break off the player's completed or failed event for its other subscribers.
  virtual void LevelEnded() {
    active = false;
    if (T* handler = InputHandler()) handler->HandleInputDeactivated();
  }

  bool ShouldProcessInput(const platform::input::PointerEventData& eventData) const {
    return active && eventData.pointerId == expectedPointerId;
  }

  // The handler for an accepted event; throws MissingObjectError when the "Player" object had
  // no T at level start, or the component is gone since.
  T& Handler() const {
    T* handler = InputHandler();
    if (handler == nullptr) detail::ThrowMissingHandler(*this);
    return *handler;
  }

  // The event raycast's world position in myTransform's local space.
  glm::vec3 GetCurrentRaycastLocalPosition(
      const platform::input::PointerEventData& eventData) const {
    return myTransform->InverseTransformPoint(eventData.pointerCurrentRaycast.worldPosition);
  }

  bool active = false;
  int expectedPointerId = 0;
  platform::Ref<platform::Transform> myTransform;
  T* inputHandler = nullptr;  // valid while inputHandlerComponent is live
  platform::Ref<platform::Component> inputHandlerComponent;

 private:
  void Unsubscribe() {
    if (!subscribed_) return;
    Levels::LevelEvents::OnLevelStarted.Unsubscribe(this, &BaseSinglePointerInput::LevelStarted);
    Player::PlayerEntity::OnPlayerCompletedLevel.Unsubscribe(this,
                                                             &BaseSinglePointerInput::LevelEnded);
    Player::PlayerEntity::OnPlayerFailedLevel.Unsubscribe(this,
                                                          &BaseSinglePointerInput::LevelEnded);
    subscribed_ = false;
  }

  bool subscribed_ = false;
};

}  // namespace tarvo::Commons::Input
