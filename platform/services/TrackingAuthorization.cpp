/*
 * Keeps one replaceable authorisation backend, falling back to an inert one so that Shared has an
 * object to return before any Install and after Install(nullptr).
 */
#include "platform/services/TrackingAuthorization.h"

namespace platform {
namespace {

class NoTrackingAuthorization final : public TrackingAuthorization {
 public:
  bool Available() const override { return false; }
  TrackingAuthorizationStatus Status() const override {
    return TrackingAuthorizationStatus::NotDetermined;
  }
  // Shows nothing and leaves Status at NotDetermined, so a caller waiting for an answer must check
  // Available first.
  void Request() override {}
};

std::unique_ptr<TrackingAuthorization>& SharedSlot() {
  static std::unique_ptr<TrackingAuthorization> backend =
      std::make_unique<NoTrackingAuthorization>();
  return backend;
}

}  // namespace

TrackingAuthorization& TrackingAuthorization::Shared() {
  return *SharedSlot();
}

void TrackingAuthorization::Install(std::unique_ptr<TrackingAuthorization> backend) {
  SharedSlot() =
      backend != nullptr ? std::move(backend) : std::make_unique<NoTrackingAuthorization>();
}

}  // namespace platform
