/*
 * Moves the parts of a model by writing their local transforms once a frame. Evaluate first calls
 * Bind, so that live_ has one entry per part, then compares the animator with the values last seen
 * and calls EnterState when they differ. EnterState picks each part's pose and stores where the
 * part stands, and Evaluate blends from there to the pose built on the rest transform. live_ and
 * parts run in parallel by index, so Bind must come before code that indexes live_.
 */
#include "platform/render/PoseRig.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"

namespace platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The first match wins, so a second pose for the same state is never used; -1 means the part
// rests.
int PoseFor(const PosedPart& part, const std::string& state) {
  for (std::size_t p = 0; p < part.poses.size(); ++p)
    if (part.poses[p].state == state) return static_cast<int>(p);
  return -1;
}

const std::string& NoState() {
  static const std::string empty;
  return empty;
}

}  // namespace

void PartPose::Reflect(content::TypeBuilder<PartPose>& b) {
  b.Field("state", &PartPose::state)
      .Field("position", &PartPose::position)
      .Field("rotation", &PartPose::rotation)
      .Field("scale", &PartPose::scale)
      .Field("swing", &PartPose::swing)
      .Field("bob", &PartPose::bob)
      .Field("frequency", &PartPose::frequency)
      .Field("phase", &PartPose::phase);
}

void PosedPart::Reflect(content::TypeBuilder<PosedPart>& b) {
  b.Field("target", &PosedPart::target).Field("poses", &PosedPart::poses);
}

void PoseRig::Reflect(content::TypeBuilder<PoseRig>& b) {
  b.Field("animator", &PoseRig::animator)
      .Field("blendTime", &PoseRig::blendTime)
      .Field("parts", &PoseRig::parts);
}

void PoseRig::Awake() {
  Bind();
}

void PoseRig::LateUpdate() {
  Evaluate(Time::DeltaTime());
}

void PoseRig::Bind() {
  shown_.reserve(64);
  if (live_.size() == parts.size()) return;
  // Parts added since the last evaluation take their present pose as rest.
  const std::size_t bound = std::min(live_.size(), parts.size());
  // Entries below `bound` keep their rest pose; only new ones are filled, since reading a posed
  // part again would make its current pose the rest.
  live_.resize(parts.size());
  for (std::size_t i = bound; i < parts.size(); ++i) {
    Live& l = live_[i];
    l = Live{};
    if (const Transform* t = parts[i].target.Get()) {
      l.restPosition = l.fromPosition = t->localPosition();
      l.restRotation = l.fromRotation = t->localRotation();
      l.restScale = l.fromScale = t->localScale();
    }
    // No EnterState follows for a part added mid-state, so its pose is looked up here.
    if (entered_) l.pose = PoseFor(parts[i], shown_);
  }
}

const Animator* PoseRig::FindAnimator() const {
  if (const Animator* a = animator.Get()) return a;
  return gameObject().GetComponentInParent<Animator>();
}

const std::string& PoseRig::shownState() const {
  return shown_;
}

void PoseRig::EnterState(const Animator* source) {
  shown_ = source != nullptr ? source->currentState() : NoState();
  seenAnimator_ = source != nullptr ? source->GetInstanceID() : 0;
  seenChanges_ = source != nullptr ? source->stateChanges() : 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Live& l = live_[i];
    l.pose = PoseFor(parts[i], shown_);
    if (const Transform* t = parts[i].target.Get()) {
      // Reading the transform rather than the old pose lets a change in mid-blend go on from where
      // the part stands, without a jump.
      l.fromPosition = t->localPosition();
      l.fromRotation = t->localRotation();
      l.fromScale = t->localScale();
    }
  }
}

void PoseRig::Evaluate(float dt) {
  Bind();
  const Animator* source = FindAnimator();
  const std::int32_t id = source != nullptr ? source->GetInstanceID() : 0;
  // The id test catches a swap to another animator whose change count happens to match.
  if (!entered_ || id != seenAnimator_ ||
      (source != nullptr && source->stateChanges() != seenChanges_)) {
    EnterState(source);
    // The first state shows at once; later ones blend in.
    sinceChange_ = entered_ ? 0.0f : blendTime;
    entered_ = true;
  } else {
    sinceChange_ += glm::max(dt, 0.0f);
  }
  clock_ += glm::max(dt, 0.0f);

  const float t = blendTime > 0.0f ? glm::clamp(sinceChange_ / blendTime, 0.0f, 1.0f) : 1.0f;
  // Smoothstep: with blendTime 0.2 and 0.05 s since the change, t = 0.25 and weight = 0.0625 × 2.5
  // ≈ 0.156.
  const float weight = t * t * (3.0f - 2.0f * t);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Transform* target = parts[i].target.Get();
    if (target == nullptr) continue;
    const Live& l = live_[i];
    glm::vec3 position = l.restPosition;
    glm::quat rotation = l.restRotation;
    glm::vec3 scale = l.restScale;
    if (l.pose >= 0) {
      const PartPose& pose = parts[i].poses[static_cast<std::size_t>(l.pose)];
      // The clock runs on through state changes and is a double so the sine stays smooth after
      // long play. At clock_ 0 a phase of 0.25 gives sin(π/2) = 1, full swing.
      const double cycle = kTwoPi * (clock_ * pose.frequency + pose.phase);
      const auto wave = static_cast<float>(std::sin(cycle));
      position += pose.position + pose.bob * std::abs(wave);
      rotation = l.restRotation * math::Euler(pose.rotation + pose.swing * wave);
      scale *= pose.scale;
    }
    if (weight < 1.0f) {
      position = glm::mix(l.fromPosition, position, weight);
      rotation = math::Slerp(l.fromRotation, rotation, weight);
      scale = glm::mix(l.fromScale, scale, weight);
    }
    target->SetLocalPositionAndRotation(position, rotation);
    target->SetLocalScale(scale);
  }
}

}  // namespace platform
