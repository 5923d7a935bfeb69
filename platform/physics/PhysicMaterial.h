#pragma once

#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace platform {

// Surface response of a collider, shared by reference from content (assets/settings/...).
// Touching surfaces multiply their frictions and their bouncinesses.
class PhysicMaterial : public content::SettingsAsset {
 public:
  float friction = 0.6f;    // 0 = ice
  float bounciness = 0.0f;  // 0 = no bounce, 1 = keeps all speed

  static void Reflect(content::TypeBuilder<PhysicMaterial>& b);
};

}  // namespace platform
