#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace platform {

class Animation;

// Lags an object behind its source (by default its parent): each frame, after tweens and
// animators, the object's world pose closes on the rigid pose (the source's pose with the
// offset the object had when the constraint started) by a share that depends on the damp
// weights: 0 keeps it rigid, towards 1 it trails further. Once the source stops, the object
// converges to the rigid pose.
class DampedTransform final : public Component {
 public:
  // Per-frame closing rate at a damp weight of 0.5: the gap shrinks by 0.5^(dt × kRate).
  static constexpr float kRate = 40.0f;

  // Damp weights in [0, 1] (setters clamp): 0 keeps the pose rigid, towards 1 it trails further.
  float dampPosition() const { return dampPosition_; }
  void SetDampPosition(float weight);
  float dampRotation() const { return dampRotation_; }
  void SetDampRotation(float weight);
  // Blend between the rigid pose (0) and the damped one (1).
  float weight() const { return weight_; }
  void SetWeight(float weight);

  // The object that lags (this object when unset) and the one it follows (the constrained
  // object's parent when unset; nullptr for a root without a set source).
  Transform& constrained() const;
  Transform* source() const;

  // Snaps to the rigid pose and forgets the lag (after a teleport).
  void ResetToRigid();
  // One step of `dt` seconds of scaled frame time; the animation module calls it each frame
  // the constraint needs it.
  void Evaluate(float dt);
  // With idling on, an object nothing hangs under is skipped once its pose relative to its
  // source has stopped changing: it then rides rigidly with the source, keeping the lag it
  // had, until something is parented under it (a rocket stack's empty slots). Off by default.
  void SetIdleWhenEmpty(bool idle);
  bool NeedsEvaluation() const;

  static void Reflect(content::TypeBuilder<DampedTransform>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Animation;
  void Bind();
  int Depth() const;

  // The share of the gap closed per frame, kept for the last damp weight and frame step.
  struct Closings {
    float damp = -1.0f;
    float dt = -1.0f;
    float share = 1.0f;
  };
  static float CachedClosing(float damp, float dt, Closings& cache);

  Ref<Transform> constrained_;  // empty: this object
  Ref<Transform> source_;       // empty: the constrained object's parent
  float dampPosition_ = 0.5f;
  float dampRotation_ = 0.5f;
  float weight_ = 1.0f;

  bool bound_ = false;
  glm::vec3 bindPosition_{0.0f};  // in the source's space
  glm::quat bindRotation_{1, 0, 0, 0};
  glm::vec3 lastPosition_{0.0f};
  glm::quat lastRotation_{1, 0, 0, 0};
  bool idleWhenEmpty_ = false;
  bool settled_ = false;
  Closings positionClosing_;
  Closings rotationClosing_;
  Animation* module_ = nullptr;
};

}  // namespace platform
