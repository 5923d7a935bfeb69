#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace tarvo::Vantor::Gameplay {

// The context screen shown before the system's tracking-authorisation dialog; its button calls
// RequestAuthorizationTracking.
class ContextScreenView final : public platform::Component {
 public:
  // Raised once the authorisation request has been sent, so the manager can wait for focus.
  platform::Event<> sentTrackingAuthorizationRequest;

  // Off iOS only warns that the dialog was asked for; nothing is sent and the event stays quiet.
  void RequestAuthorizationTracking();

  static void Reflect(platform::content::TypeBuilder<ContextScreenView>& b);
};

}  // namespace tarvo::Vantor::Gameplay
