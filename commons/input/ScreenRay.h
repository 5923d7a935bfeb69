#pragma once

#include <glm/glm.hpp>

namespace platform {
class Camera;
}

namespace tarvo::Commons::Input {

// A half-line in world space; `direction` has length 1.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// The ray from the camera through a screen point (pixels, origin bottom left, y up; z unused),
// starting on the near plane, for a screen of `screenSize` pixels.
Ray ScreenPointToRay(const platform::Camera& camera, const glm::vec3& screenPosition,
                     const glm::vec2& screenSize);
// The same on the current screen (the input module's size, else 1080 x 1920).
Ray ScreenPointToRay(const platform::Camera& camera, const glm::vec3& screenPosition);

// The main camera of the loaded scenes: the first enabled one tagged "MainCamera", else the
// first enabled one; nullptr when there is none. Valid for the current frame.
platform::Camera* MainCamera();

}  // namespace tarvo::Commons::Input
