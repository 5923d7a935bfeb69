#pragma once

#include <string>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/Ref.h"

namespace platform {
class GameObject;
}

namespace tarvo::Vantor::Gameplay {

class ContextScreenView;

// Runs the tracking-consent step once, when the first level has been created, and raises
// OnATTInitializationCompleted when it is done. Off iOS the step only logs that no check was
// made and completes two frames after that first level-created event.
class ContextScreenManager final : public platform::Component {
 public:
  // Raised when the consent step is complete. Not replayed: subscribe before the first level is
  // created. Subscribers made while an engine runs belong to that engine.
  static inline platform::EngineEvent<> OnATTInitializationCompleted;

  ContextScreenManager();
  ~ContextScreenManager() override;

  // Starts the step on the first call; later calls do nothing.
  void OnLevelCreated(int level);
  // The deferred routine of the step, started on the manager.
  void CheckATT();
  // The context screen sent the authorisation request: the screen goes, and the step completes
  // when the app next gains focus.
  void OnTrackingSent();

  bool Initialized() const { return initialized; }
  bool IsWaitingForConsentResult() const { return isWaitingForConsentResult; }
  // The context screen shown, or empty.
  const platform::Ref<ContextScreenView>& ContextScreen() const { return contextScreen; }

  static void Reflect(platform::content::TypeBuilder<ContextScreenManager>& b);

  // Resource path of the context screen's template (its root holds a ContextScreenView), set in
  // the editor; only the iOS path shows it.
  std::string contextScreenTemplate;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationFocus(bool hasFocus) override;

 private:
  platform::Ref<ContextScreenView> contextScreen;
  bool isWaitingForConsentResult = false;
  bool initialized = false;
};

}  // namespace tarvo::Vantor::Gameplay
