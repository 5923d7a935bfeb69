/*
 * Binds content field names to the members of the light and environment components through the
 * type builder.
 */
#include "platform/render/Lighting.h"

#include "platform/content/TypeBuilder.h"

namespace platform {

void DirectionalLight::Reflect(content::TypeBuilder<DirectionalLight>& b) {
  b.Field("color", &DirectionalLight::color).Field("intensity", &DirectionalLight::intensity);
}

// The members live in the RenderEnvironment base, so the pointers name that type.
// defaultLightDirection and defaultLightColor are not bound here, which leaves them out of the
// fields content can set.
void RenderSettings::Reflect(content::TypeBuilder<RenderSettings>& b) {
  b.Field("skyTopColor", &RenderEnvironment::skyTopColor)
      .Field("skyHorizonColor", &RenderEnvironment::skyHorizonColor)
      .Field("ambientSkyColor", &RenderEnvironment::ambientSkyColor)
      .Field("ambientGroundColor", &RenderEnvironment::ambientGroundColor)
      .Field("fogColor", &RenderEnvironment::fogColor)
      .Field("fogStart", &RenderEnvironment::fogStart)
      .Field("fogEnd", &RenderEnvironment::fogEnd)
      .Field("shadowStrength", &RenderEnvironment::shadowStrength);
}

}  // namespace platform
