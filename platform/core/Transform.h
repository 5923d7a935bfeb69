#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

namespace platform {

class Transform;

// Hears of a transform's world pose changing (see Transform::SetPoseListener).
class PoseListener {
 public:
  virtual void PoseChanged(Transform& transform) = 0;

 protected:
  ~PoseListener() = default;
};

// Position, rotation and scale of a GameObject, relative to its parent. The world pose is cached
// and refreshed only when something up the parent chain changed.
class Transform : public Component {
 public:
  Transform();
  ~Transform() override;

  Transform* parent() const { return parent_; }
  // Makes `parent` (nullptr: the scene root) the new parent, last among its children. With
  // worldPositionStays the world pose is kept, otherwise the local pose is. A child of an object
  // in another scene moves into that scene.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  std::size_t childCount() const { return children_.size(); }
  Transform& GetChild(std::size_t index) const { return *children_.at(index); }
  const std::vector<Transform*>& children() const { return children_; }
  // Room for `count` children, for a parent that gathers many during play.
  void ReserveChildren(std::size_t count) { children_.reserve(count); }
  // The descendant at a slash-separated path of child names ("Body/Slot 3"), or nullptr.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;
  // Counts the process's changes of parents (a transform that left its parent or its place among
  // the roots), so whatever orders transforms by depth can tell when to order them again.
  static std::uint64_t HierarchyChangeCount();

  // Index among its parent's children (or among the scene's roots).
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  // Euler angles in degrees, applied z, then x, then y (the engine's convention).
  glm::vec3 eulerAngles() const;
  glm::vec3 localEulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  void SetLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return worldToLocal(); }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
  }
  // Rotation and scale, no translation.
  glm::vec3 TransformVector(const glm::vec3& v) const;
  glm::vec3 InverseTransformVector(const glm::vec3& v) const;

  // Counts changes of this transform's world pose (including changes up its parent chain).
  std::uint64_t poseVersion() const {
    Refresh();
    return version_;
  }

  // The one listener of this transform (nullptr: none), told at the first change of the world
  // pose (its own or up the parent chain) after each time the pose was read: a listener that
  // reads poseVersion() whenever told, and once when it starts to listen, hears of every change.
  void SetPoseListener(PoseListener* listener) { listener_ = listener; }
  PoseListener* poseListener() const { return listener_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class LifecycleScheduler;
  friend class ObjectRegistry;
  friend class Scene;
  friend class SceneManager;

  void MarkDirty();
  static void CountHierarchyChange();
  void Refresh() const;
  const glm::mat4& worldToLocal() const;  // computed once per refresh
  void Detach();                          // leaves parent or root list without any lifecycle calls
  std::vector<Transform*>& SiblingList() const;

  static constexpr std::size_t kReservedChildren = 4;

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};

  mutable bool dirty_ = true;
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::mat4 inverse_{1.0f};
  mutable bool inverseValid_ = false;
  mutable std::uint64_t version_ = 0;
  PoseListener* listener_ = nullptr;
};

}  // namespace platform
