#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commons/advertisements/AdSystemBase.h"
#include "commons/advertisements/AdSystemProviderBase.h"
#include "commons/advertisements/IAdSystemListener.h"
#include "commons/timer/TimerUtility.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Advertisements::testing {

// Writes every event it hears into a shared log as "<tag>:<event>".
class RecordingListener final : public IAdSystemListener {
 public:
  RecordingListener(std::vector<std::string>& log, std::string tag = "")
      : log_(log), tag_(std::move(tag)) {}
  std::function<void()> onAny;  // runs after each event is logged

  void OnRewardEvent(const std::string& name, float amount) override {
    Note("reward " + name + " " + std::to_string(amount).substr(0, 3));
  }
  void OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) override {
    Note("rewarded buffer " + std::string(ToString(e)));
  }
  void OnRewardedVideoInteractionEvent(RewardedVideoInteractionEvents e) override {
    Note("rewarded interaction " + std::string(ToString(e)));
  }
  void OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) override {
    Note("rewarded display " + std::string(ToString(e)));
  }
  void OnInterstitialBufferEvent(InterstitialBufferEvents e) override {
    Note("interstitial buffer " + std::string(ToString(e)));
  }
  void OnInterstitialInteractionEvent(InterstitialInteractionEvents e) override {
    Note("interstitial interaction " + std::string(ToString(e)));
  }
  void OnBannerBufferEvent(BannerBufferEvents e) override {
    Note("banner buffer " + std::string(ToString(e)));
  }
  void OnBannerInteractionEvent(BannerInteractionEvents e) override {
    Note("banner interaction " + std::string(ToString(e)));
  }
  void OnSystemInitializationResult(SdkInitializationResult r) override {
    Note("init " + std::string(ToString(r)));
  }
  void OnSystemStateUpdate(bool busy) override { Note(busy ? "busy" : "not busy"); }

 private:
  void Note(const std::string& what) {
    log_.push_back(tag_.empty() ? what : tag_ + ":" + what);
    if (onAny) onAny();
  }
  std::vector<std::string>& log_;
  std::string tag_;
};

// An engine on the virtual clock (1/60 s a frame) with the timer service loaded.
struct AdWorld {
  AdWorld() {
    auto& scene = engine.sceneManager().CreateScene("Init");
    engine.CreateGameObject("Timers", &scene).AddComponent<Utility::TimerUtility>();
    engine.RunFrame();
  }
  // Frames until `seconds` more of real (virtual-clock) time have passed; with the time scale
  // at 1 that is as much game time.
  void RunSeconds(double seconds) {
    const double end = engine.time().realtimeSinceStartup + seconds;
    while (engine.time().realtimeSinceStartup < end - 1e-9)
      engine.RunFrame();
  }

  platform::Engine engine;
};

}  // namespace tarvo::Commons::Advertisements::testing
