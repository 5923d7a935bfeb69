/*
 * Runs the scene flow: Awake builds a delay timer, Start hands it to the timer service, and its
 * expiry requests the main scene. Loads then come back through the sceneLoaded subscription, which
 * activates the scene, raises the matching event and may set up the level. A game reload re-enters
 * the same path by unloading and requesting the main scene again. Content registration for the
 * scene components is here too.
 */
#include "commons/scenes/Scenes.h"

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelSystem.h"
#include "commons/scenes/GameUtility.h"
#include "commons/scenes/Lifecycle.h"
#include "commons/timer/TimerUtility.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Init {

Scenes::Scenes() = default;
Scenes::~Scenes() = default;

void Scenes::Reflect(platform::content::TypeBuilder<Scenes>& b) {
  b.Field("loadLevelOnStart", &Scenes::loadLevelOnStart)
      .Field("mainSceneName", &Scenes::mainSceneName)
      .Field("initSceneName", &Scenes::initSceneName)
      .Field("waitingDurationBeforeMenuLoad", &Scenes::waitingDurationBeforeMenuLoad);
}

// Reads waitingDurationBeforeMenuLoad once, so changing the field later does not alter this timer.
// The timer is created not obsolete, but needs the registration in Start to be counted down.
void Scenes::Awake() {
  mainSceneLoadingDelayTimer = std::make_shared<Utility::CountdownTimer>(
      "main_scene_loading_delay_timer", waitingDurationBeforeMenuLoad,
      Utility::CountdownScope::Game, false,
      [this](const std::string& id) { OnMainSceneDelayEnded(id); });
}

void Scenes::OnEnable() {
  auto& manager = platform::Engine::Current().sceneManager();
  manager.sceneLoaded.Subscribe(this, &Scenes::OnSceneLoaded);
  manager.sceneUnloaded.Subscribe(this, &Scenes::OnSceneUnloaded);
  Lifecycle::OnReloadGame.Subscribe(this, &Scenes::ReloadGame);
}

// Mirrors OnEnable one for one; a subscription added there needs its counterpart here, or the
// events would still call a disabled component.
void Scenes::OnDisable() {
  auto& manager = platform::Engine::Current().sceneManager();
  manager.sceneLoaded.Unsubscribe(this, &Scenes::OnSceneLoaded);
  manager.sceneUnloaded.Unsubscribe(this, &Scenes::OnSceneUnloaded);
  Lifecycle::OnReloadGame.Unsubscribe(this, &Scenes::ReloadGame);
}

void Scenes::Start() {
  Utility::TimerUtility::Instance()->RegisterTimer(mainSceneLoadingDelayTimer);
}

bool Scenes::ShouldLoadMainScene() const {
  return platform::Engine::Current().sceneManager().GetSceneByName(mainSceneName) == nullptr;
}

void Scenes::OnMainSceneDelayEnded(const std::string& /*timerId*/) {
  // Additive mode keeps the scenes that are already loaded, instead of replacing them.
  platform::Engine::Current().sceneManager().LoadSceneAsync(mainSceneName,
                                                            platform::LoadSceneMode::Additive);
}

void Scenes::OnSceneLoaded(platform::Scene& scene, platform::LoadSceneMode /*mode*/) {
  // Activation comes before the events below, so their listeners run with the new scene already
  // requested as the active one.
  platform::Engine::Current().sceneManager().SetActiveScene(scene);
  if (scene.name() == initSceneName)
    OnInitSceneLoaded.Raise();
  else if (scene.name() == mainSceneName)
    OnMainSceneLoaded.Raise();
  // Tested apart from the chain above: the main scene's event is raised before the level is set
  // up, and a reload, which loads the main scene anew, sets the level up again.
  if (scene.name() == mainSceneName && loadLevelOnStart)
    BaseGameSystems::LevelSystem()->SetupLevel(false);
}

void Scenes::OnSceneUnloaded(platform::Scene& /*scene*/) {}

void Scenes::ReloadGame() {
  auto& manager = platform::Engine::Current().sceneManager();
  manager.UnloadSceneAsync(mainSceneName);
  manager.LoadSceneAsync(mainSceneName, platform::LoadSceneMode::Additive);
}

}  // namespace tarvo::Commons::Init

namespace tarvo::Commons::Init {

void GameUtility::Reflect(platform::content::TypeBuilder<GameUtility>& b) {
  b.Field("target60Fps", &GameUtility::target60Fps);
}

void RegisterSceneTypes() {
  auto& r = platform::content::TypeRegistry::Global();
  r.Register<Scenes>("tarvo.Commons.Init.Scenes");
  r.Register<GameUtility>("tarvo.Commons.Init.GameUtility");
}
}  // namespace tarvo::Commons::Init
