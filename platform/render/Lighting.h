#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {

// The sun: light travelling along its object's forward (+z).
class DirectionalLight : public Component {
 public:
  glm::vec3 color{1.0f, 0.96f, 0.9f};  // linear RGB
  float intensity = 1.0f;

  static void Reflect(content::TypeBuilder<DirectionalLight>& b);
};

// Sky, ambient light and fog of a picture; plain data with the renderer's defaults.
struct RenderEnvironment {
  glm::vec3 skyTopColor{0.30f, 0.56f, 0.95f};         // straight up
  glm::vec3 skyHorizonColor{0.82f, 0.91f, 1.0f};      // at and below the horizon
  glm::vec3 ambientSkyColor{0.50f, 0.56f, 0.66f};     // light on faces turned up
  glm::vec3 ambientGroundColor{0.34f, 0.30f, 0.30f};  // light on faces turned down
  glm::vec3 fogColor{0.82f, 0.91f, 1.0f};
  float fogStart = 60.0f;  // metres from the camera where fog begins
  float fogEnd = 220.0f;   // metres where it hides everything; no fog when not past fogStart
  // The sun when the scene has no DirectionalLight: world direction the light travels.
  glm::vec3 defaultLightDirection{0.35f, -0.85f, 0.4f};
  glm::vec3 defaultLightColor{1.0f, 0.96f, 0.9f};
  // How dark a blob shadow is at its centre, 0…1.
  float shadowStrength = 0.45f;
};

// A scene's sky, ambient and fog (the first active one counts).
class RenderSettings : public Component, public RenderEnvironment {
 public:
  static void Reflect(content::TypeBuilder<RenderSettings>& b);
};

}  // namespace platform
