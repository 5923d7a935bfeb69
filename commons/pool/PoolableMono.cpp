/*
 * Switches a pooled component's game object on and off and forwards transform calls. Initialize
 * caches the transform, and the methods that use it go through Tm, which throws until then. The
 * pool calls Initialize on instances it makes; an object from elsewhere needs that call before
 * AddToPool.
 */
#include "commons/pool/PoolableMono.h"

#include <stdexcept>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace tarvo::Commons::Pool {

void PoolableMono::Initialize() {
  tm = &transform();
}

void PoolableMono::PrepareForPool() {
  Tm().gameObject().SetActive(false);
}

// Position, rotation and parent are left as they were when the object was queued, so the caller
// sets them after taking it.
void PoolableMono::PrepareForUse() {
  Tm().gameObject().SetActive(true);
}

platform::Transform& PoolableMono::Tm() const {
  if (tm == nullptr) throw std::logic_error("PoolableMono '" + key + "' is used before Initialize");
  return *tm;
}

platform::Transform& PoolableMono::Transform() const {
  return Tm();
}
platform::Transform* PoolableMono::Parent() const {
  return Tm().parent();
}
void PoolableMono::SetParent(platform::Transform* parent) {
  Tm().SetParent(parent, true);
}
glm::vec3 PoolableMono::Position() const {
  return Tm().position();
}
void PoolableMono::SetPosition(const glm::vec3& position) {
  Tm().SetPosition(position);
}
glm::vec3 PoolableMono::LocalPosition() const {
  return Tm().localPosition();
}
void PoolableMono::SetLocalPosition(const glm::vec3& position) {
  Tm().SetLocalPosition(position);
}
glm::quat PoolableMono::Rotation() const {
  return Tm().rotation();
}
void PoolableMono::SetRotation(const glm::quat& rotation) {
  Tm().SetRotation(rotation);
}
glm::quat PoolableMono::LocalRotation() const {
  return Tm().localRotation();
}
void PoolableMono::SetLocalRotation(const glm::quat& rotation) {
  Tm().SetLocalRotation(rotation);
}
glm::vec3 PoolableMono::LocalScale() const {
  return Tm().localScale();
}
void PoolableMono::SetLocalScale(const glm::vec3& scale) {
  Tm().SetLocalScale(scale);
}

// The key should equal the template path given to GetMonoItem: an object made from path "A" with
// key "B" returns to queue "B", and requests for "A" keep making new instances.
void PoolableMono::Reflect(platform::content::TypeBuilder<PoolableMono>& b) {
  b.NonPublic("key", &PoolableMono::key);
}

}  // namespace tarvo::Commons::Pool
