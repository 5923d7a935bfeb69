/*
 * Works out where a transform must stand so that its child ends up at a requested pose, then moves
 * it there. The SnapChild overload that takes a child measures its relative matrix and world
 * scale, then calls the matrix overload, which gets the pose from GetPoseToSnapChild and applies
 * it. Nothing is kept between calls.
 */
#include "commons/utility/TransformExtensions.h"

#include <glm/gtc/matrix_transform.hpp>

#include "commons/utility/EngineUtility.h"
#include "platform/core/Transform.h"

namespace tarvo::Commons::Utility {

glm::mat4 TransformExtensions::GetLocalToParentMatrix(const platform::Transform& transform) {
  const platform::Transform* parent = transform.parent();
  return GetLocalToParentMatrix(transform,
                                parent == nullptr ? glm::mat4(1.0f) : parent->localToWorldMatrix());
}

glm::mat4 TransformExtensions::GetLocalToParentMatrix(const platform::Transform& transform,
                                                      const glm::mat4& parentLocalToWorldMatrix) {
  return EngineUtility::GetLocalToParentMatrix(transform.localToWorldMatrix(),
                                               parentLocalToWorldMatrix);
}

Pose TransformExtensions::GetPoseToSnapChild(const platform::Transform&,
                                             const glm::mat4& childLocalToParentMatrix,
                                             const glm::vec3& childLossyScale,
                                             const glm::vec3& snapPosition,
                                             const glm::quat& snapRotation) {
  // The factors act from right to left: scale, rotate, translate. The product is the world matrix
  // the child should end up with.
  const glm::mat4 snap = glm::translate(glm::mat4(1.0f), snapPosition) *
                         glm::mat4_cast(snapRotation) *
                         glm::scale(glm::mat4(1.0f), childLossyScale);
  // A child's world matrix is parentWorld * childLocalToParent, so multiplying by the inverse on
  // the right leaves parentWorld. For an unrotated, unscaled child at local (1, 0, 0) and a snap
  // to (5, 0, 0), the transform goes to (4, 0, 0). The child matrix must be invertible, so no axis
  // may have zero scale.
  const glm::mat4 m = snap * glm::inverse(childLocalToParentMatrix);
  // Pose has no scale, so any scale in m is not passed on.
  return Pose{EngineUtility::ExtractTranslation(m), EngineUtility::ExtractRotation(m)};
}

void TransformExtensions::SnapChild(platform::Transform& transform,
                                    const glm::mat4& childLocalToParentMatrix,
                                    const glm::vec3& childLossyScale, const glm::vec3& snapPosition,
                                    const glm::quat& snapRotation) {
  const Pose pose = GetPoseToSnapChild(transform, childLocalToParentMatrix, childLossyScale,
                                       snapPosition, snapRotation);
  transform.SetPositionAndRotation(pose.position, pose.rotation);
}

void TransformExtensions::SnapChild(platform::Transform& transform,
                                    const platform::Transform& child, const glm::vec3& snapPosition,
                                    const glm::quat& snapRotation) {
  // Both world matrices are read before the move, and the relation is taken between them directly,
  // so the child may sit deeper than one level.
  SnapChild(transform,
            EngineUtility::GetLocalToParentMatrix(child.localToWorldMatrix(),
                                                  transform.localToWorldMatrix()),
            child.lossyScale(), snapPosition, snapRotation);
}

}  // namespace tarvo::Commons::Utility
