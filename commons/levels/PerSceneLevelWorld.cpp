/*
 * Turns a level index into a scene, loads it beside the scenes already open and reports its coming
 * and going as level events. The parameter classes choose the name: the list once through, then a
 * cycle over its non-tutorial scenes. CreateWorld asks them first, may hand an index past the list
 * to a LevelsPastList module, and leaves the rest to the scene manager's loaded and unloaded
 * handlers, which recognise their scene by loadedSceneName_. RegisterLevelTypes has to run before
 * a LevelSystem can find these types by name.
 */
#include "commons/levels/PerSceneLevelWorld.h"

#include <algorithm>
#include <limits>

#include "commons/levels/Level.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelProperties.h"
#include "commons/levels/LevelSystemParameters.h"
#include "commons/levels/LevelsPastList.h"
#include "commons/levels/NoopLevel.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Levels {

namespace {
// The initial scene and the main scene: loaded at start-up and never unloaded.
constexpr const char* kInitSceneName = "Init";
constexpr const char* kMainSceneName = "Main";
}  // namespace

// Callers rely on this not returning: the modulo after their check would otherwise divide by zero.
void PerSceneLevelWorldParameters::NoScene(int level, const std::string& why) {
  throw std::out_of_range("no scene for level index " + std::to_string(level) + ": " + why);
}

const LevelScenes& PerSceneLevelWorldParameters::Scenes() const {
  if (scenes == nullptr) {
    const std::string file = resourcePath().empty() ? "the level world parameters"
                                                    : "settings/" + resourcePath() + ".json";
    throw ArgumentNullError("scenes", "Settings asset reference not set in " + file);
  }
  return *scenes;
}

// Stops at the first bad entry, counted from 0. An empty list passes here and fails later, when
// GetSceneName is asked for a level.
void PerSceneLevelWorldParameters::CheckSceneNames() const {
  const LevelScenes& list = Scenes();
  const std::string file = list.resourcePath().empty()
                               ? "the level scene list"
                               : "settings/" + list.resourcePath() + ".json";
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    const std::string& name = list.names[i];
    const std::string where = file + ": field 'names[" + std::to_string(i) + "]': ";
    if (name.empty()) throw ArgumentError("names", where + "the scene name is empty");
    if (name == kInitSceneName || name == kMainSceneName)
      throw ArgumentError("names", where + "'" + name +
                                       "' is the game's own scene, loaded once for the whole "
                                       "game; a level is a scene of its own");
  }
}

void PerSceneLevelWorldParametersWithScatteredTutorials::Initialize() {
  CheckSceneNames();
  // Emptied first, so initializing again does not add the scenes twice.
  nonTutorialSceneNames_.clear();
  for (const auto& name : Scenes().names)
    if (!IsTutorialScene(name)) nonTutorialSceneNames_.push_back(name);
}

bool PerSceneLevelWorldParametersWithScatteredTutorials::IsTutorialScene(
    const std::string& sceneName) const {
  return std::find(tutorialSceneNames.begin(), tutorialSceneNames.end(), sceneName) !=
         tutorialSceneNames.end();
}

std::string PerSceneLevelWorldParametersWithScatteredTutorials::GetSceneName(int level) {
  const auto& names = Scenes().names;
  const int n = static_cast<int>(names.size());
  if (level >= 0 && level < n) return names[static_cast<std::size_t>(level)];
  const int m = static_cast<int>(nonTutorialSceneNames_.size());
  if (level < 0 || m == 0) NoScene(level, "the list has no non-tutorial scene to repeat");
  // With scenes A, T, B, C and T a tutorial, n is 4 and m is 3: level 4 gives A, 5 gives B, 6
  // gives C and 7 gives A again. The cycle needs Initialize to have run, as that fills the list.
  return nonTutorialSceneNames_[static_cast<std::size_t>((level - n) % m)];
}

std::string PerSceneLevelWorldParametersWithTutorialStart::GetSceneName(int level) {
  const auto& names = Scenes().names;
  const int n = static_cast<int>(names.size());
  const int t = tutorialScenesCount;
  // Also covers a list shorter than the tutorial count: with 3 scenes and a count of 5, levels 0
  // to 2 play and level 3 ends in NoScene.
  if (level >= 0 && level < t && level < n) return names[static_cast<std::size_t>(level)];
  if (level < 0 || n - t <= 0 || t < 0)
    NoScene(level, "the list needs more scenes than its tutorial count");
  // With 5 scenes and 2 tutorials, level 4 gives 2 + 2 % 3 = 4, its own place in the list, while
  // level 5 gives 2 + 3 % 3 = 2, the first scene after the tutorials.
  return names[static_cast<std::size_t>(t + (level - t) % (n - t))];
}

// Needs a current engine. The handlers are in place from construction on, before CreateWorld can
// ask for a scene.
PerSceneLevelWorld::PerSceneLevelWorld()
    : sceneManager_(&platform::Engine::Current().sceneManager()),
      engineLifetime_(platform::Engine::Current().lifetime()) {
  sceneManager_->sceneLoaded.Subscribe(this, &PerSceneLevelWorld::SceneLoaded);
  sceneManager_->sceneUnloaded.Subscribe(this, &PerSceneLevelWorld::SceneUnloaded);
}

PerSceneLevelWorld::~PerSceneLevelWorld() {
  Unsubscribe();
}

// Reached from the destructor, from DestroyWorld and from SceneUnloaded; the pointer is cleared at
// the end, so a later call does nothing.
void PerSceneLevelWorld::Unsubscribe() {
  // A world that outlives its engine has nothing left to leave.
  if (sceneManager_ == nullptr || engineLifetime_.expired()) {
    sceneManager_ = nullptr;
    return;
  }
  sceneManager_->sceneLoaded.Unsubscribe(this, &PerSceneLevelWorld::SceneLoaded);
  sceneManager_->sceneUnloaded.Unsubscribe(this, &PerSceneLevelWorld::SceneUnloaded);
  sceneManager_ = nullptr;
}

void PerSceneLevelWorld::CreateWorld(int level, ILevelWorldParameters* worldParameters) {
  level_ = level;
  auto* parameters = dynamic_cast<PerSceneLevelWorldParameters*>(worldParameters);
  if (parameters == nullptr)
    throw InvalidCastError("PerSceneLevelWorld needs PerSceneLevelWorldParameters");
  // Looked up even when a module may make the scene, because it is the fallback; an index the list
  // cannot serve therefore throws before the module is asked.
  std::string listed = parameters->GetSceneName(level);
  auto* pastList = platform::Engine::Current().GetModule<LevelsPastList>();
  if (pastList == nullptr) return LoadLevelScene(std::move(listed));
  const int count = parameters->ListedSceneCount();
  if (level >= count) {
    // Set before the request, since the module may call back at once, and the callback ignores an
    // answer nobody waits for.
    waitingForScene_ = true;
    pastList->RequestScene(level, [this, alive = std::weak_ptr<int>(lifetime_),
                                   listed = std::move(listed)](const std::string& made) {
      // The lifetime is tested first, because waitingForScene_ belongs to the world and may be
      // read only while that exists.
      if (alive.expired() || !waitingForScene_) return;
      waitingForScene_ = false;
      LoadLevelScene(made.empty() ? listed : made);
    });
  } else {
    LoadLevelScene(std::move(listed));
  }
  // With 10 listed scenes, level 9 is the first to set this, as 9 + 1 >= 10. The limit test comes
  // first so that level + 1 cannot overflow.
  prepareNext_ = level < std::numeric_limits<int>::max() && level + 1 >= count;
}

void PerSceneLevelWorld::LoadLevelScene(std::string sceneName) {
  // Stored before the load starts, as SceneLoaded compares arriving scenes with it.
  loadedSceneName_ = std::move(sceneName);
  platform::Engine::Current().sceneManager().LoadSceneAsync(loadedSceneName_,
                                                            platform::LoadSceneMode::Additive);
}

// Two ways out: a world still waiting for a scene name raises destroyed before returning, while
// one with a scene raises it from SceneUnloaded, once the unload is done.
void PerSceneLevelWorld::DestroyWorld(bool /*preserveLevelData*/) {
  LevelEvents::TriggerLevelDestroying(level_);
  if (waitingForScene_) {
    // No scene to unload: the level goes at once.
    waitingForScene_ = false;
    if (auto* pastList = platform::Engine::Current().GetModule<LevelsPastList>())
      pastList->CancelRequest();
    Unsubscribe();
    LevelEvents::TriggerLevelDestroyed(level_);
    return;
  }
  platform::Engine::Current().sceneManager().UnloadSceneAsync(loadedSceneName_);
}

void PerSceneLevelWorld::SceneLoaded(platform::Scene& scene, platform::LoadSceneMode) {
  if (scene.name() != loadedSceneName_) return;
  // Gathered before the created event, so its subscribers can already read the level's properties.
  GatherLevelProperties();
  LevelEvents::TriggerLevelCreated(level_);
  // Made while this one is played; a level that did not come together asks for none.
  if (prepareNext_)
    if (auto* pastList = platform::Engine::Current().GetModule<LevelsPastList>())
      pastList->Prepare(level_ + 1);
}

void PerSceneLevelWorld::GatherLevelProperties() {
  auto* properties = platform::Engine::Current().FindObjectOfType<Levels::LevelProperties>();
  // The properties then stay absent, and LevelProperties() returns nullptr, not an empty map.
  if (properties == nullptr) return;
  LevelPropertyMap map;
  for (auto& [name, value] :
       platform::content::TypeRegistry::Global().NonPublicFieldValues(*properties))
    map[name] = std::move(value);
  levelProperties_ = std::move(map);
}

void PerSceneLevelWorld::SceneUnloaded(platform::Scene& scene) {
  if (scene.name() != loadedSceneName_) return;
  // Done before the event: a restarted level can load a scene of the same name, which this world
  // would take for its own if it were still subscribed.
  Unsubscribe();
  // Releases the level's unused assets too, after the subscribers.
  LevelEvents::TriggerLevelDestroyed(level_);
}

void LevelSystemParameters::Reflect(platform::content::TypeBuilder<LevelSystemParameters>& b) {
  b.Field("levelSuccessSignalDelay", &LevelSystemParameters::levelSuccessSignalDelay)
      .Field("levelFailureSignalDelay", &LevelSystemParameters::levelFailureSignalDelay)
      .Field("levelTypeName", &LevelSystemParameters::levelTypeName)
      .Field("levelWorldTypeName", &LevelSystemParameters::levelWorldTypeName)
      .Field("levelWorldParameters", &LevelSystemParameters::levelWorldParameters);
}

void LevelScenes::Reflect(platform::content::TypeBuilder<LevelScenes>& b) {
  b.Field("names", &LevelScenes::names).Field("levelNamePrefix", &LevelScenes::levelNamePrefix);
}

void PerSceneLevelWorldParameters::Reflect(
    platform::content::TypeBuilder<PerSceneLevelWorldParameters>& b) {
  b.Field("scenes", &PerSceneLevelWorldParameters::scenes);
}

// The `scenes` field is declared by the base's Reflect, so just the field added by this class is
// named here.
void PerSceneLevelWorldParametersWithScatteredTutorials::Reflect(
    platform::content::TypeBuilder<PerSceneLevelWorldParametersWithScatteredTutorials>& b) {
  b.Base<PerSceneLevelWorldParameters>().Field(
      "tutorialSceneNames",
      &PerSceneLevelWorldParametersWithScatteredTutorials::tutorialSceneNames);
}

void PerSceneLevelWorldParametersWithTutorialStart::Reflect(
    platform::content::TypeBuilder<PerSceneLevelWorldParametersWithTutorialStart>& b) {
  b.Base<PerSceneLevelWorldParameters>().Field(
      "tutorialScenesCount", &PerSceneLevelWorldParametersWithTutorialStart::tutorialScenesCount);
}

// LevelSystemParameters uses two of these names as defaults, those of Level and
// PerSceneLevelWorld; if one changes here alone, LevelSystem::Initialize throws for settings that
// keep the default.
void RegisterLevelTypes() {
  auto& r = platform::content::TypeRegistry::Global();
  r.Register<LevelSystemParameters>("tarvo.Commons.Levels.LevelSystemParameters");
  r.Register<LevelScenes>("tarvo.Commons.Levels.LevelScenes");
  r.Register<PerSceneLevelWorldParameters>("tarvo.Commons.Levels.PerSceneLevelWorldParameters");
  r.Register<PerSceneLevelWorldParametersWithScatteredTutorials>(
      "tarvo.Commons.Levels.PerSceneLevelWorldParametersWithScatteredTutorials");
  r.Register<PerSceneLevelWorldParametersWithTutorialStart>(
      "tarvo.Commons.Levels.PerSceneLevelWorldParametersWithTutorialStart");
  r.Register<LevelProperties>("tarvo.Commons.Levels.LevelProperties");
  r.Register<Level>("tarvo.Commons.Levels.Level");
  r.Register<NoopLevel>("tarvo.Commons.Levels.NoopLevel");
  r.Register<PerSceneLevelWorld>("tarvo.Commons.Levels.PerSceneLevelWorld");
}

}  // namespace tarvo::Commons::Levels
