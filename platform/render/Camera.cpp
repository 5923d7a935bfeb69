/*
 * Builds the view and projection matrices from the object's pose and the lens fields, chains them
 * to place a world point in the viewport, and picks the main camera from a list. Matrices are
 * computed on each call, so a changed field shows at once.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace platform {

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  const glm::mat4 pose =
      glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  // Left-handed camera space (z forward) to GL's clip space.
  const float nearPlane = glm::max(nearClipPlane, 1e-4f);
  // Keeps far beyond near so the depth range is never empty: near 0.3 with far 0.1 gives 0.3003.
  const float farPlane = glm::max(farClipPlane, nearPlane * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(glm::clamp(fieldOfView, 1e-3f, 179.0f)),
                               glm::max(aspect, 1e-6f), nearPlane, farPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& point, float aspect) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(point, 1.0f);
  const glm::vec4 clip = projectionMatrix(aspect) * view;
  // Keeps the division finite for a point in the camera's own plane.
  const float w = glm::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Camera* Camera::SelectMain(const std::vector<Camera*>& cameras) {
  Camera* first = nullptr;
  for (Camera* c : cameras) {
    if (c == nullptr || !c->isActiveAndEnabled()) continue;
    if (c->gameObject().CompareTag("MainCamera")) return c;
    // Only a fallback: the loop goes on, since a later tagged camera still wins.
    if (first == nullptr) first = c;
  }
  return first;
}

void Camera::Reflect(content::TypeBuilder<Camera>& b) {
  b.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);
}

}  // namespace platform
