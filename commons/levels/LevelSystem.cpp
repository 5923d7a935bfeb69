/*
 * Carries the player from level to level by reacting to level events. SetupLevel makes a level
 * object from a registered type and gives it the saved index; a won result raises that index and
 * saves it; a destroyed event sets up another level if the last clear asked for one. RestartLevel
 * and StartNextLevel therefore just record flags and clear the current level. The type lookups in
 * Initialize have to succeed before a setup can run.
 */
#include "commons/levels/LevelSystem.h"

#include <limits>
#include <stdexcept>

#include "commons/data/Persistence.h"
#include "commons/levels/LevelEvents.h"
#include "platform/core/Engine.h"

namespace tarvo::Commons::Levels {
namespace {

// Blank input gives an empty string. For " ab " the first kept position is 1 and the last is 2, so
// two characters from 1 remain: "ab".
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

std::unique_ptr<LevelSystem> LevelSystem::Create(Init::ISystemParameters* parameters) {
  auto* p = dynamic_cast<LevelSystemParameters*>(parameters);
  if (p == nullptr) throw InvalidCastError("LevelSystem.Create needs LevelSystemParameters");
  std::unique_ptr<LevelSystem> system(new LevelSystem());
  system->Initialize(p->LevelSuccessSignalDelay(), p->LevelFailureSignalDelay(), p->LevelTypeName(),
                     p->LevelWorldTypeName(), p->LevelWorldParameters());
  return system;
}

// Initialize subscribes as its last step, so a system that failed on a type name is destroyed here
// with nothing to undo.
LevelSystem::~LevelSystem() {
  if (subscribed_) {
    LevelEvents::OnLevelResulted.Unsubscribe(this, &LevelSystem::LevelResulted);
    LevelEvents::OnLevelDestroyed.Unsubscribe(this, &LevelSystem::LevelDestroyed);
  }
}

void LevelSystem::Initialize(float successDelay, float failureDelay,
                             const std::string& levelTypeName,
                             const std::string& levelWorldTypeName,
                             std::shared_ptr<platform::content::SettingsAsset> worldParameters) {
  levelSuccessSignalDelay_ = successDelay;
  levelFailureSignalDelay_ = failureDelay;
  const auto& registry = platform::content::TypeRegistry::Global();
  levelType_ = registry.Find(Trimmed(levelTypeName));
  if (levelType_ == nullptr)
    throw ArgumentError("", "ILevel implementation " + levelTypeName + " not found!");
  levelWorldType_ = registry.Find(Trimmed(levelWorldTypeName));
  if (levelWorldType_ == nullptr)
    throw ArgumentError("", "ILevelWorld implementation " + levelWorldTypeName + " not found!");
  worldParametersAsset_ = std::move(worldParameters);
  // A second view of the asset held by the shared pointer above; null when there is no asset or it
  // lacks the interface, and the level is then given null.
  worldParameters_ = dynamic_cast<ILevelWorldParameters*>(worldParametersAsset_.get());
  if (worldParameters_ != nullptr) worldParameters_->Initialize();
  LevelEvents::OnLevelResulted.Subscribe(this, &LevelSystem::LevelResulted);
  LevelEvents::OnLevelDestroyed.Subscribe(this, &LevelSystem::LevelDestroyed);
  subscribed_ = true;
}

int LevelSystem::LevelIndex() const {
  return Data::Persistence::Instance().GetData<std::int32_t>(Data::CommonData::LevelIndex, 0);
}

void LevelSystem::SetupLevel(bool startLevelAutomatically) {
  std::unique_ptr<platform::content::Reflected> object =
      levelType_->createPlain ? levelType_->createPlain() : nullptr;
  ILevel* level = dynamic_cast<ILevel*>(object.get());
  // The reference is replaced before the check.
  levelObject_ = std::move(object);
  level_ = level;
  if (level_ == nullptr) {
    levelObject_.reset();
    throw ArgumentError("", "Cannot create ILevel instance from type: " + levelType_->shortName);
  }
  startLevelAutomaticallyAfterLevelSetup_ = startLevelAutomatically;
  level_->Create(LevelIndex(), levelSuccessSignalDelay_, levelFailureSignalDelay_,
                 startLevelAutomatically, levelWorldType_, worldParameters_);
}

ILevel& LevelSystem::RequireLevel() const {
  if (level_ == nullptr) throw std::logic_error("LevelSystem: no level has been set up");
  return *level_;
}

void LevelSystem::StartLevel() {
  RequireLevel().Start();
}

void LevelSystem::RestartLevel(bool startLevelAutomatically) {
  startLevelAutomaticallyAfterLevelSetup_ = startLevelAutomatically;
  ClearLevel(true, true);
}

// The index already rose when the level was won, so it is not raised here: after a failure the
// same index is played again.
void LevelSystem::StartNextLevel(bool startLevelAutomatically) {
  startLevelAutomaticallyAfterLevelSetup_ = startLevelAutomatically;
  ClearLevel(false, true);
}

void LevelSystem::ClearLevel(bool preserveLevelData, bool setupNewLevelImmediately) {
  ILevel& level = RequireLevel();
  // Set before Clear, since a per-scene world still waiting for its scene raises the destroyed
  // event inside DestroyWorld, and LevelDestroyed reads this flag.
  setupNewLevelAfterLevelDestruction_ = setupNewLevelImmediately;
  level.Clear(preserveLevelData);
}

void LevelSystem::LevelResulted(int /*levelIndex*/, bool success) {
  if (success) IncrementLevelIndex();
}

void LevelSystem::IncrementLevelIndex() {
  const int index = LevelIndex();
  // The last index stays the last: raising it further would overflow.
  if (index == std::numeric_limits<int>::max()) return;
  auto& store = Data::Persistence::Instance();
  store.SetData<std::int32_t>(Data::CommonData::LevelIndex, index + 1);
  // On disk at once (atomically), so a crash, a kill or a power cut loses at most the level
  // being played, not every level won since the last pause.
  store.SaveOrLogFailure();
}

void LevelSystem::LevelDestroyed(int /*levelIndex*/) {
  if (!setupNewLevelAfterLevelDestruction_) return;
  // Copied now, so a later restart request cannot change a setup already queued.
  const bool start = startLevelAutomaticallyAfterLevelSetup_;
  platform::Engine* engine = platform::Engine::TryCurrent();
  // Without an engine there is no later frame to wait for, so the setup happens inside the event.
  if (engine == nullptr) {
    SetupLevel(start);
    return;
  }
  engine->CallAfterFrames(1, [this, alive = std::weak_ptr<int>(lifetime_), start] {
    if (!alive.expired()) SetupLevel(start);
  });
}

}  // namespace tarvo::Commons::Levels
