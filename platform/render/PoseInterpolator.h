#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

class Engine;
class Rigidbody;

// The world poses physics bodies had at the last two fixed steps, so a frame between steps can
// draw them in between instead of where the last step left them. Allocation-free once its
// buffers have grown to the number of bodies.
class PoseInterpolator {
 public:
  // After a fixed step: records the world pose of every active body's transform.
  void Record(const Engine& engine);
  // What to put before the body's object's world matrix (and its children's) to draw it at
  // its pose `alpha` of the way from the previous step (0) to the last one (1). Identity for a
  // body not recorded yet, and for one whose transform moved since the last step (it is
  // driven per frame, not per step).
  glm::mat4 Correction(const Rigidbody& body, float alpha) const;
  void Clear();

 private:
  struct Entry {
    std::int32_t id;
    glm::vec3 previousPosition, position;
    glm::quat previousRotation, rotation;
  };
  const Entry* Find(const std::vector<Entry>& entries, std::int32_t id) const;

  std::vector<Rigidbody*> bodies_;
  std::vector<Entry> entries_, previous_;  // by instance id
};

}  // namespace platform
