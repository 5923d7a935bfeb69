/*
 * Implements the scene-object elements that a pool initializes, resets and puts to sleep.
 * Initialization records the scene object's id, which the simple kind mixes into its hash and
 * compares for equality. A recycler set on an element lets it return itself.
 */
#include "commons/pool/extendable/PoolableSceneObjectBehaviourBase.h"

#include <typeinfo>
#include <utility>

#include "commons/pool/extendable/PoolErrors.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tarvo::Commons::Pool::Extendable {

void PoolableSceneObjectBehaviourBase::InitElement() {
  instanceId = gameObject().GetInstanceID();
  InitPoolable();
}

void PoolableSceneObjectBehaviourBase::SelfRecycle() {
  // Calling an empty std::function would throw std::bad_function_call; this reports the pool's own
  // error instead.
  if (!selfRecycleCallback) throw SelfRecycleError();
  selfRecycleCallback(*this);
}

void PoolableSceneObjectBehaviourBase::SetSelfRecycler(SelfRecycleCallback callback,
                                                       std::int32_t templateInstanceID_) {
  selfRecycleCallback = std::move(callback);
  templateInstanceID = templateInstanceID_;
}

platform::Transform& PoolableSceneObjectBehaviourBase::Xform() {
  // Fetches again whenever the kept reference reads empty, not just on the first call.
  if (xform.Get() == nullptr) xform = platform::Ref<platform::Transform>(transform());
  return *xform;
}

std::int32_t PoolableSceneObjectBehaviourBase::GetHashCode() const {
  if (IsDestroying() || gameObject().IsDestroying())
    throw PoolNotReadyException("the element's scene object is gone");
  return gameObject().GetInstanceID();
}

std::int32_t SimplePoolableSceneObject::GetHashCode() const {
  const auto base = static_cast<std::uint32_t>(PoolableSceneObjectBehaviourBase::GetHashCode());
  // Unsigned arithmetic wraps where signed overflow would be undefined. With both ids 2: 794 XOR 2
  // = 792.
  return static_cast<std::int32_t>((base * 397u) ^ static_cast<std::uint32_t>(instanceID));
}

bool SimplePoolableSceneObject::Equals(const platform::Component* other) const {
  if (other == this) return true;
  const auto* element = dynamic_cast<const SimplePoolableSceneObject*>(other);
  // The cast also accepts derived kinds; the typeid test rejects them, so a.Equals(b) and
  // b.Equals(a) agree. A null `other` fails the cast.
  return element != nullptr && typeid(*element) == typeid(*this) &&
         element->instanceID == instanceID;
}

void SimplePoolableSceneObject::InitPoolable() {
  instanceID = gameObject().GetInstanceID();
}

void SimplePoolableSceneObject::SleepPoolable() {
  gameObject().SetActive(false);
}

}  // namespace tarvo::Commons::Pool::Extendable
