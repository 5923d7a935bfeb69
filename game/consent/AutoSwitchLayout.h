#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace tarvo::Vantor::Gameplay {

// Shows the portrait or the landscape layout of the context screen by the screen's aspect ratio,
// checked every frame; a square screen counts as portrait.
class AutoSwitchLayout final : public platform::Component {
 public:
  // The aspect ratio (width / height) a layout was last chosen for; 0 until one was.
  float PreviousAspectRatio() const { return m_PreviousAspectRatio; }

  static void Reflect(platform::content::TypeBuilder<AutoSwitchLayout>& b);

  platform::Ref<platform::Transform> portraitModeLayoutTransform;
  platform::Ref<platform::Transform> landscapeModeLayoutTransform;

 protected:
  void Update() override;

 private:
  float m_PreviousAspectRatio = 0.0f;
};

}  // namespace tarvo::Vantor::Gameplay
