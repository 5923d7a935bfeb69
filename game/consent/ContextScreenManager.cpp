/*
 * Takes the game through the tracking-consent step and signals its end with one static event. The
 * first level-created event leads to CheckATT, which either completes the step itself or shows the
 * context screen. In the latter case the screen's request event leads to OnTrackingSent, and the
 * next gain of focus completes the step. The event carries no answer, only the fact that the step
 * is over.
 */
#include "game/consent/ContextScreenManager.h"

#include "commons/levels/LevelEvents.h"
#include "game/consent/ContextScreenView.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/services/TrackingAuthorization.h"

namespace tarvo::Vantor::Gameplay {

void ContextScreenManager::Reflect(platform::content::TypeBuilder<ContextScreenManager>& b) {
  b.Field("contextScreenTemplate", &ContextScreenManager::contextScreenTemplate);
}

ContextScreenManager::ContextScreenManager() = default;
ContextScreenManager::~ContextScreenManager() = default;

void ContextScreenManager::OnEnable() {
  Commons::Levels::LevelEvents::OnLevelCreated.Subscribe(this,
                                                         &ContextScreenManager::OnLevelCreated);
}

void ContextScreenManager::OnDisable() {
  Commons::Levels::LevelEvents::OnLevelCreated.Unsubscribe(this,
                                                           &ContextScreenManager::OnLevelCreated);
}

void ContextScreenManager::OnLevelCreated(int /*level*/) {
  if (initialized) return;
  // Set before CheckATT, which can raise the completion event synchronously; a level event
  // arriving during that raise then finds the step already started.
  initialized = true;
  CheckATT();
}

void ContextScreenManager::CheckATT() {
  platform::TrackingAuthorization& tracking = platform::TrackingAuthorization::Shared();
  if (!tracking.Available()) {
    // Two nested one-frame delays: a level created in frame 100 completes the step in frame 102,
    // which leaves subscribers time to register after the level event.
    platform::Engine::Current().CallAfterFrames(*this, 1, [this] {
      platform::Engine::Current().CallAfterFrames(*this, 1, [] {
        platform::log::Info(
            "[ContextScreenManager] App Tracking Transparency status not checked: the platform "
            "is not iOS.");
        OnATTInitializationCompleted.Raise();
      });
    });
    return;
  }
  // A player who has already answered is not asked again.
  if (tracking.Status() != platform::TrackingAuthorizationStatus::NotDetermined ||
      contextScreenTemplate.empty()) {
    // Completes at once, inside the level-created event. An empty template path also ends here,
    // since there is no screen to ask with.
    OnATTInitializationCompleted.Raise();
    return;
  }
  platform::GameObject& screen =
      platform::content::Resources::Get().Instantiate(contextScreenTemplate);
  auto* view = screen.GetComponent<ContextScreenView>();
  if (view == nullptr) {
    platform::log::Error("[ContextScreenManager] templates/{}.json has no ContextScreenView",
                         contextScreenTemplate);
    // Without the view no request event could ever arrive, so the step completes here rather than
    // leaving its subscribers waiting.
    platform::Engine::Current().Destroy(screen);
    OnATTInitializationCompleted.Raise();
    return;
  }
  contextScreen = platform::Ref<ContextScreenView>(view);
  view->sentTrackingAuthorizationRequest.Subscribe(this, [this] { OnTrackingSent(); });
}

void ContextScreenManager::OnTrackingSent() {
  if (ContextScreenView* view = contextScreen.Get())
    platform::Engine::Current().Destroy(view->gameObject());
  contextScreen = {};
  isWaitingForConsentResult = true;
}

void ContextScreenManager::OnApplicationFocus(bool hasFocus) {
  // Focus changes before the request was sent are ignored, as is every loss of focus.
  if (!hasFocus || !isWaitingForConsentResult) return;
  OnATTInitializationCompleted.Raise();
  isWaitingForConsentResult = false;
}

}  // namespace tarvo::Vantor::Gameplay
