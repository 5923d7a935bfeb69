#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {

class Animator;
class Transform;

// How one part of a model stands in one animator state, relative to its rest pose (its local
// transform when the rig woke): an offset, a turn and a scale, with an optional periodic swing
// and bob on top, for strides, waving and balancing.
struct PartPose {
  std::string state;         // the animator state this pose is for
  glm::vec3 position{0.0f};  // metres added to the rest position, in the parent's space
  glm::vec3 rotation{0.0f};  // Euler degrees turned after the rest rotation
  glm::vec3 scale{1.0f};     // multiplies the rest scale; 0 hides the part
  glm::vec3 swing{0.0f};     // Euler degrees of amplitude of a sine swing added to `rotation`
  glm::vec3 bob{0.0f};       // metres of amplitude of a lift by |sine|, two lifts per cycle
  float frequency = 0.0f;    // swing and bob cycles per second of scaled time
  float phase = 0.0f;        // cycles; offsets this part's swing against the others'

  static void Reflect(content::TypeBuilder<PartPose>& b);
};

// A part of the model and its poses; a state it has no pose for returns it to rest.
struct PosedPart {
  Ref<Transform> target;
  std::vector<PartPose> poses;

  static void Reflect(content::TypeBuilder<PosedPart>& b);
};

// Poses a model built from separate parts (torso, head, arms, legs, a board…) by its
// animator's current state, blending from where the parts stand to the new state's pose when
// the state changes. Which object is which part, and every pose, is content.
class PoseRig final : public Component {
 public:
  // The animator whose state is shown; unset: the first Animator on this object or above it.
  Ref<Animator> animator;
  // Seconds of scaled time a change of state takes to reach the new pose (eased in and out).
  float blendTime = 0.2f;
  std::vector<PosedPart> parts;

  // Advances the poses by `dt` seconds of scaled time; LateUpdate calls it with the frame step.
  void Evaluate(float dt);
  // The state shown now (empty without an animator).
  const std::string& shownState() const;

  static void Reflect(content::TypeBuilder<PoseRig>& b);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  struct Live {
    glm::vec3 restPosition{0.0f}, fromPosition{0.0f};
    glm::quat restRotation{1, 0, 0, 0}, fromRotation{1, 0, 0, 0};
    glm::vec3 restScale{1.0f}, fromScale{1.0f};
    int pose = -1;  // index into the part's poses for the shown state; -1: rest
  };
  // Takes the rest poses of parts not seen before (on creation, and for parts added later).
  void Bind();
  const Animator* FindAnimator() const;
  // Starts a blend towards the poses of the current state.
  void EnterState(const Animator* source);

  std::vector<Live> live_;
  bool entered_ = false;
  std::uint64_t seenChanges_ = 0;
  std::int32_t seenAnimator_ = 0;
  std::string shown_;  // capacity kept, so changing state allocates nothing once warm
  float sinceChange_ = 0.0f;
  double clock_ = 0.0;  // seconds of scaled time the rig has run, the swings' time base
};

}  // namespace platform
