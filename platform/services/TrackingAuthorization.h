#pragma once

#include <functional>
#include <memory>

namespace platform {

// The answer of the system's tracking-authorisation dialog.
enum class TrackingAuthorizationStatus {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3
};

// What a tracking-authorisation backend provides: iOS App Tracking Transparency. Other platforms
// have none; the shared backend there reports itself unavailable.
class TrackingAuthorization {
 public:
  virtual ~TrackingAuthorization() = default;

  // True only where the platform has the dialog (iOS).
  virtual bool Available() const = 0;
  virtual TrackingAuthorizationStatus Status() const = 0;
  // Shows the system dialog; the answer arrives while the app is in the background, so callers
  // learn it from the next focus gain.
  virtual void Request() = 0;

  // The backend every caller shares; one that is not available unless another was installed.
  static TrackingAuthorization& Shared();
  // Makes `backend` the shared one; nullptr restores the unavailable default.
  static void Install(std::unique_ptr<TrackingAuthorization> backend);
};

}  // namespace platform
