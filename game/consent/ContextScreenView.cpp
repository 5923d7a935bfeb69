/*
 * Turns the context screen's button press into a system authorisation request followed by an event
 * for the manager. The component has no reflected fields.
 */
#include "game/consent/ContextScreenView.h"

#include "platform/content/TypeBuilder.h"
#include "platform/log/Log.h"
#include "platform/services/TrackingAuthorization.h"

namespace tarvo::Vantor::Gameplay {

void ContextScreenView::Reflect(platform::content::TypeBuilder<ContextScreenView>& /*b*/) {}

void ContextScreenView::RequestAuthorizationTracking() {
  platform::TrackingAuthorization& tracking = platform::TrackingAuthorization::Shared();
  if (!tracking.Available()) {
    platform::log::Warning(
        "[ContextScreenView] The iOS App Tracking Transparency system dialog was requested, but "
        "the platform is not iOS.");
    return;
  }
  tracking.Request();
  // Comes last because ContextScreenManager answers it by having this view's game object
  // destroyed.
  sentTrackingAuthorizationRequest.Raise();
}

}  // namespace tarvo::Vantor::Gameplay
