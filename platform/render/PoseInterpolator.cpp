#include "platform/render/PoseInterpolator.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

const PoseInterpolator::Entry* PoseInterpolator::Find(const std::vector<Entry>& entries,
                                                      std::int32_t id) const {
  // Binary search, so the entries must be sorted by id.
  const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                   [](const Entry& e, std::int32_t key) { return e.id < key; });
  return it != entries.end() && it->id == id ? &*it : nullptr;
}

void PoseInterpolator::Record(const Engine& engine) {
  bodies_.clear();
  // The physics world lists its bodies; searching every object for them would cost a type
  // check of each of the scenes' components per step.
  if (const auto* world = engine.GetModule<PhysicsWorld>())
    world->AppendBodies(bodies_);
  else
    engine.FindObjectsOfType(bodies_);
  std::swap(entries_, previous_);
  entries_.clear();
  for (const Rigidbody* body : bodies_) {
    if (!body->isActiveAndEnabled()) continue;
    const Transform& t = body->transform();
    Entry e{body->GetInstanceID(), t.position(), t.position(), t.rotation(), t.rotation()};
    if (const Entry* before = Find(previous_, e.id)) {
      e.previousPosition = before->position;
      e.previousRotation = before->rotation;
    }
    entries_.push_back(e);
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

glm::mat4 PoseInterpolator::Correction(const Rigidbody& body, float alpha) const {
  const Entry* e = Find(entries_, body.GetInstanceID());
  if (e == nullptr) return glm::mat4(1.0f);
  const Transform& t = body.transform();
  const glm::vec3 position = t.position();
  const glm::quat rotation = t.rotation();
  if (glm::any(glm::notEqual(position, e->position)) ||
      glm::any(
          glm::notEqual(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w),
                        glm::vec4(e->rotation.x, e->rotation.y, e->rotation.z, e->rotation.w))))
    return glm::mat4(1.0f);
  // Still over the last step: drawn where it is. Blending two equal poses would only add rounding,
  // a different one each frame, and what is drawn of a body at rest would never stand still.
  if (e->previousPosition == e->position && e->previousRotation == e->rotation)
    return glm::mat4(1.0f);
  alpha = glm::clamp(alpha, 0.0f, 1.0f);
  const glm::vec3 p = glm::mix(e->previousPosition, e->position, alpha);
  const glm::quat q = glm::slerp(e->previousRotation, e->rotation, alpha);
  const glm::mat4 drawn = glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(q);
  const glm::mat4 now = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  return drawn * glm::inverse(now);
}

void PoseInterpolator::Clear() {
  entries_.clear();
  previous_.clear();
}

}  // namespace platform
