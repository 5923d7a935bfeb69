#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {

// A perspective view from its object's pose, looking along the object's forward (+z) with the
// object's up as up. The object's scale does not affect the view.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;     // degrees, vertical
  float nearClipPlane = 0.3f;    // metres in front of the camera
  float farClipPlane = 1000.0f;  // metres in front of the camera

  // World to camera space: the camera at the origin, x right, y up, z forward.
  glm::mat4 worldToCameraMatrix() const;
  // Camera space to clip space for a viewport of this width / height; depth maps to −1…1.
  glm::mat4 projectionMatrix(float aspect) const;
  // Where a world point lands: x, y from 0 to 1 across the viewport (0, 0 bottom left), z its
  // distance in metres in front of the camera (negative behind it).
  glm::vec3 WorldToViewportPoint(const glm::vec3& point, float aspect) const;

  // The scene's main camera among `cameras`: the first enabled one tagged "MainCamera", else the
  // first enabled one; nullptr when none is.
  static Camera* SelectMain(const std::vector<Camera*>& cameras);

  static void Reflect(content::TypeBuilder<Camera>& b);
};

}  // namespace platform
