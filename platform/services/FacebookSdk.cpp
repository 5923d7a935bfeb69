/*
 * Keeps one SDK object, made on first use, and runs its start-up in two steps. Init stores the
 * callbacks and marks the start-up pending; CompleteInit then settles success or failure, a frame
 * later through the current engine or at once without one. ActivateApp works whether or not Init
 * has run, and NotifyGameShown passes its argument to the callback that Init stored.
 */
#include "platform/services/FacebookSdk.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/services/AmplitudeClient.h"

namespace platform {
namespace {

std::unique_ptr<FacebookSdk>& SharedSlot() {
  static std::unique_ptr<FacebookSdk> sdk;
  return sdk;
}

}  // namespace

std::string AccessToken::Describe() const {
  std::string permissionList;
  for (const auto& p : permissions)
    permissionList += (permissionList.empty() ? "" : ",") + p;
  return "{user: " + userId + ", expires: " + std::to_string(expiresAtMs) + ", permissions: [" +
         permissionList + "]}";
}

FacebookSdk& FacebookSdk::Instance() {
  auto& slot = SharedSlot();
  if (slot == nullptr) slot = std::make_unique<FacebookSdk>();
  return *slot;
}

// References obtained from Instance dangle after this; the next Instance call makes a new object
// with default settings and zero counts.
void FacebookSdk::ResetInstance() {
  SharedSlot().reset();
}

void FacebookSdk::Init(InitCallback onInitComplete, VisibilityCallback onHideUnity) {
  // A completion queued on an engine that has ended never comes: that one may start again.
  if (initialized_ || (initializing_ && !pendingEngine_.expired())) return;
  initializing_ = true;
  ++inits_;
  onInitComplete_ = std::move(onInitComplete);
  onVisibility_ = std::move(onHideUnity);
  if (Engine* engine = Engine::TryCurrent()) {
    pendingEngine_ = engine->lifetime();
    // The weak copy of alive_ is tested before `this` is used, since the object may be gone when
    // the queued call runs.
    engine->CallAfterFrames(1, [this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) CompleteInit();
    });
  } else {
    CompleteInit();
  }
}

void FacebookSdk::CompleteInit() {
  initializing_ = false;
  initialized_ = !appId_.empty();
  // Moved to a local first, so a callback that calls Init again after a failure can store a new
  // one without replacing the function being run.
  if (auto callback = std::move(onInitComplete_)) callback();
}

void FacebookSdk::ActivateApp() {
  ++activations_;
  if (activationEndpoint_.empty()) return;
  const nlohmann::json body = {{"event", "MOBILE_APP_INSTALL"},
                               {"app_id", appId_},
                               {"advertiser_id_collection_enabled", advertiserIdCollection_}};
  AmplitudeClient::Instance().PostOnWorker(activationEndpoint_, body.dump());
}

void FacebookSdk::NotifyGameShown(bool shown) {
  if (onVisibility_) onVisibility_(shown);
}

}  // namespace platform
