#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace tarvo::Vantor::Gameplay {

// A trigger on the track that switches the player into or out of an attack zone, once.
class PhaseChanger : public platform::Component {
 public:
  void OnTriggerEnter(platform::Collider& other) override;

  static void Reflect(platform::content::TypeBuilder<PhaseChanger>& b);

 private:
  platform::Ref<platform::Collider> myTrigger;
};

}  // namespace tarvo::Vantor::Gameplay
