/*
 * Keeps the tree of transforms and works out world poses on demand. The local position, rotation
 * and scale are what is stored; setters given world values convert them to the parent's space
 * first. A change calls MarkDirty, which flags the subtree, and a later read calls Refresh, which
 * rebuilds the cached matrix and rotation from the parent's. Each linked transform sits in one
 * ordered list, its parent's children_ or its scene's roots_, and parent_, scene_ and that list
 * must change together.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

// Applied to a vector, the product turns about z first, then x, then y. Degrees (0, 90, 0) turn +Z
// to +X.
glm::quat FromEulerDegrees(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

// The result of fmod keeps the sign of its input, hence the added turn: -30 gives 330, and 725
// gives 5.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d;
}

// Inverse of FromEulerDegrees (rotation = Ry * Rx * Rz), in 0..360 degrees.
glm::vec3 ToEulerDegrees(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; with R = Ry Rx Rz: R[2][1] (row 1, col 2) = -sin(x).
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  // asin yields only -90 to 90 degrees, so other pitches come back as an equal rotation in
  // different numbers: (120, 0, 0) reads as (60, 180, 180).
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down, y and z turn about the same axis and cannot be told apart. All
    // of the turn goes to y: (90, 50, 20) reads as about (90, 30, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace

Transform::Transform() {
  isTransform_ = true;
  // Made at creation, so that parenting during play (a rocket joining its stack slot, a
  // fragment under its piece) does not allocate on a first child.
  children_.reserve(kReservedChildren);
}
Transform::~Transform() = default;

std::vector<Transform*>& Transform::SiblingList() const {
  if (parent_ != nullptr) return parent_->children_;
  return gameObject().scene_->roots_;
}

namespace {
// One count for all transforms. Relaxed order is enough for the number itself, but it does not
// publish any other data to another thread.
std::atomic<std::uint64_t> hierarchyChanges{0};
}  // namespace

std::uint64_t Transform::HierarchyChangeCount() {
  return hierarchyChanges.load(std::memory_order_relaxed);
}

void Transform::CountHierarchyChange() {
  hierarchyChanges.fetch_add(1, std::memory_order_relaxed);
}

// Leaves the transform in no list, so the caller must add it to one. The list is looked up before
// parent_ is cleared, because parent_ decides which list that is.
void Transform::Detach() {
  CountHierarchyChange();
  auto& list = SiblingList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so parenting to oneself is refused too. It throws
  // before anything has changed.
  for (Transform* p = parent; p != nullptr; p = p->parent_)
    if (p == this) throw std::invalid_argument("cannot parent a transform under itself");

  // World values and the active state must be read while the old parent is still linked.
  const glm::vec3 worldPosition = position();
  const glm::quat worldRotation = rotation();
  const glm::vec3 worldScale = lossyScale();
  const bool wasActive = gameObject().activeInHierarchy();

  Detach();
  parent_ = parent;
  gameObject().ForgetChainActive();
  if (parent != nullptr) {
    parent->children_.push_back(this);
    Scene* target = parent->gameObject().scene_;
    if (target != gameObject().scene_) {
      // The whole subtree follows its new parent into that scene.
      auto& stack = gameObject().engine_->registry_.walkScratch();
      stack.assign(1, this);
      while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject().scene_ = target;
        for (Transform* c : t->children_)
          stack.push_back(c);
      }
    }
  } else {
    // An unparented object stays in its current scene and becomes the last root there.
    gameObject().scene_->roots_.push_back(this);
  }

  if (worldPositionStays) {
    if (parent != nullptr) {
      const glm::quat parentRotation = parent->rotation();
      const glm::vec3 parentScale = parent->lossyScale();
      // World rotation is parent times local, so the parent's inverse goes on the left. Scale is
      // divided per axis, 6 under a parent of 2 giving 3, and a zero parent scale gives 0 instead
      // of a division by zero.
      localRotation_ = glm::inverse(parentRotation) * worldRotation;
      localPosition_ = parent->InverseTransformPoint(worldPosition);
      for (int i = 0; i < 3; ++i)
        localScale_[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
    } else {
      localRotation_ = worldRotation;
      localPosition_ = worldPosition;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local values are kept, since the new parent alone changes the world pose.
  MarkDirty();
  if (wasActive != gameObject().activeInHierarchy())
    gameObject().engine_->lifecycle_.RefreshActivation(gameObject());
}

// Takes the first child of each name and never backtracks: with two children "a", the path "a/b"
// searches only the first. An empty path returns this transform, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* c : current->children_)
      if (c->gameObject().name() == name) {
        next = c;
        break;
      }
    if (next == nullptr) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr)
    t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

std::size_t Transform::GetSiblingIndex() const {
  const auto& list = SiblingList();
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(std::size_t index) {
  auto& list = SiblingList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The index counts positions after the removal. Moving A to 2 in A, B, C leaves B, C and then
  // gives B, C, A; SetAsLastSibling passes 3, which is cut to 2.
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), this);
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(SiblingList().size());
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  // Kept at unit length, which the matrix conversion in Refresh relies on.
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

glm::vec3 Transform::position() const {
  return glm::vec3(localToWorldMatrix()[3]);
}

glm::quat Transform::rotation() const {
  Refresh();
  return worldRotation_;
}

// Multiplies the scales axis by axis up the chain and ignores rotations between them, so it is
// only approximate under a rotated, unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (const Transform* p = parent_; p != nullptr; p = p->parent_)
    s *= p->localScale_;
  return s;
}

void Transform::SetPosition(const glm::vec3& p) {
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
  MarkDirty();
}

void Transform::SetRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(parent_ != nullptr ? glm::inverse(parent_->rotation()) * q : q);
  MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Transform::eulerAngles() const {
  return ToEulerDegrees(rotation());
}
glm::vec3 Transform::localEulerAngles() const {
  return ToEulerDegrees(localRotation_);
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(FromEulerDegrees(degrees));
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(FromEulerDegrees(degrees));
}

const glm::mat4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f));
}

const glm::mat4& Transform::worldToLocal() const {
  Refresh();
  // The inverse is computed only when asked for, then kept until Refresh rebuilds the matrix.
  // Refresh has to run first, because it is what clears inverseValid_.
  if (!inverseValid_) {
    inverse_ = glm::inverse(world_);
    inverseValid_ = true;
  }
  return inverse_;
}

glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
  // A w of 0 leaves the translation out, while rotation and scale still apply; the point versions
  // use 1.
  return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& v) const {
  return glm::vec3(worldToLocal() * glm::vec4(v, 0.0f));
}

void Transform::MarkDirty() {
  // Goes up on every call, even when already dirty, whereas the listener hears only of the change
  // from clean to dirty and not again until a read has refreshed the pose.
  ++version_;
  // A dirty transform's descendants are dirty already: a refresh cleans the chain above first.
  if (dirty_) return;
  dirty_ = true;
  if (listener_ != nullptr) listener_->PoseChanged(*this);
  for (Transform* c : children_)
    c->MarkDirty();
}

void Transform::Refresh() const {
  if (!dirty_) return;
  // Translation × rotation × scale, written out: the rotation's columns scaled, the position last.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f),
                        glm::vec4(r[1] * localScale_.y, 0.0f),
                        glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
  if (parent_ != nullptr) {
    // Asking the parent for its matrix refreshes it first, and so on up to the root. A clean
    // transform therefore has clean ancestors, which the early return in MarkDirty depends on.
    world_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  inverseValid_ = false;
  dirty_ = false;
}

}  // namespace platform
