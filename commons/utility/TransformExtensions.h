#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {
class Transform;
}

namespace tarvo::Commons::Utility {

// A world pose: metres and a unit rotation.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Moving a transform so that one of its children lands on a given pose.
class TransformExtensions {
 public:
  // The transform's matrix relative to its parent's (its world matrix for a root).
  static glm::mat4 GetLocalToParentMatrix(const platform::Transform& transform);
  static glm::mat4 GetLocalToParentMatrix(const platform::Transform& transform,
                                          const glm::mat4& parentLocalToWorldMatrix);
  // The world pose of the transform that puts a child with this matrix relative to it, and this
  // world scale, at the snap pose: TRS(snap, childLossyScale) * inverse(childLocalToParent).
  static Pose GetPoseToSnapChild(const platform::Transform& transform,
                                 const glm::mat4& childLocalToParentMatrix,
                                 const glm::vec3& childLossyScale, const glm::vec3& snapPosition,
                                 const glm::quat& snapRotation);
  // Sets the transform's world position and rotation to that pose.
  static void SnapChild(platform::Transform& transform, const glm::mat4& childLocalToParentMatrix,
                        const glm::vec3& childLossyScale, const glm::vec3& snapPosition,
                        const glm::quat& snapRotation);
  // The same, with the child's matrix relative to the transform and the child's world scale.
  static void SnapChild(platform::Transform& transform, const platform::Transform& child,
                        const glm::vec3& snapPosition, const glm::quat& snapRotation);
};

}  // namespace tarvo::Commons::Utility
