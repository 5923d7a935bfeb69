#pragma once

#include <memory>
#include <string>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/SceneManager.h"

namespace tarvo::Commons::Utility {
class CountdownTimer;
}

namespace tarvo::Commons::Init {

// Brings in the main scene a delay after start-up, makes every newly loaded scene the active
// one, and sets up the current level when the main scene arrives.
class Scenes : public platform::Component {
 public:
  static inline platform::EngineEvent<> OnInitSceneLoaded;
  static inline platform::EngineEvent<> OnMainSceneLoaded;

  Scenes();
  ~Scenes() override;

  // False once a scene named like the main scene is loaded.
  bool ShouldLoadMainScene() const;

  static void Reflect(platform::content::TypeBuilder<Scenes>& b);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnMainSceneDelayEnded(const std::string& timerId);
  void OnSceneLoaded(platform::Scene& scene, platform::LoadSceneMode mode);
  void OnSceneUnloaded(platform::Scene& scene);
  void ReloadGame();

  // Sets up the saved level when the main scene arrives; nothing else does.
  bool loadLevelOnStart = false;
  std::string mainSceneName = "Main";
  std::string initSceneName = "Init";
  // Seconds of scaled time from the first frame to the main scene's load request.
  float waitingDurationBeforeMenuLoad = 2.0f;
  std::shared_ptr<Utility::CountdownTimer> mainSceneLoadingDelayTimer;
};

}  // namespace tarvo::Commons::Init
