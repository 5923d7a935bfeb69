#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The signed-in user's token of the social SDK.
struct AccessToken {
  std::string tokenString;
  std::string userId;
  std::int64_t expiresAtMs = 0;  // ms since the Unix epoch
  std::vector<std::string> permissions;

  // The token's description for logs: user, expiry and permissions, never the token string.
  std::string Describe() const;
};

// The social SDK layer behind the game's Facebook calls: initialisation with its two callbacks,
// app activation, advertiser-id collection and the current access token. Initialisation
// completes on the next frame of the current engine (at once when none runs). An activation is
// recorded and, when an activation endpoint is set, posted through the analytics client's worker.
// Main thread only.
class FacebookSdk {
 public:
  using InitCallback = std::function<void()>;
  // Receives whether the game is shown (false while the SDK's own screens cover it).
  using VisibilityCallback = std::function<void(bool isGameShown)>;

  static FacebookSdk& Instance();
  // Drops the shared instance; a pending initialisation never completes.
  static void ResetInstance();

  bool IsInitialized() const { return initialized_; }
  // `onInitComplete` runs once when initialisation has ended, successful or not.
  void Init(InitCallback onInitComplete, VisibilityCallback onHideUnity);
  void ActivateApp();
  void SetAdvertiserIdCollectionEnabled(bool enabled) { advertiserIdCollection_ = enabled; }
  bool AdvertiserIdCollectionEnabled() const { return advertiserIdCollection_; }
  const std::optional<AccessToken>& CurrentAccessToken() const { return accessToken_; }

  // The app id initialisation needs; initialisation fails without one.
  void SetAppId(std::string appId) { appId_ = std::move(appId); }
  // Where activations are posted; empty: only recorded.
  void SetActivationEndpoint(std::string url) { activationEndpoint_ = std::move(url); }
  // What a sign-in left (none by default).
  void SetCurrentAccessToken(std::optional<AccessToken> token) { accessToken_ = std::move(token); }
  // The SDK's screens hid (false) or showed (true) the game: calls the visibility callback.
  void NotifyGameShown(bool shown);

  int ActivationCount() const { return activations_; }
  int InitCount() const { return inits_; }

 private:
  void CompleteInit();

  std::string appId_ = "vantor";
  std::string activationEndpoint_;
  bool initialized_ = false;
  bool initializing_ = false;
  bool advertiserIdCollection_ = false;
  int activations_ = 0;
  int inits_ = 0;
  std::optional<AccessToken> accessToken_;
  // The engine the pending completion is queued on.
  std::weak_ptr<const void> pendingEngine_;
  InitCallback onInitComplete_;
  VisibilityCallback onVisibility_;
  // Expires with the instance, so a completion queued on the engine finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
