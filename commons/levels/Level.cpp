/*
 * Runs one level from creation to result by linking the world it makes, the player and
 * LevelEvents. Create subscribes and asks the world to build itself; LevelCreated later places the
 * player and may start play; the player's completion or failure then sets off a timer that
 * announces the result. Create must come before Clear, which uses the world, and both Clear and
 * Start need a current player.
 */
#include "commons/levels/Level.h"

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "commons/timer/TimerUtility.h"

namespace tarvo::Commons::Levels {

Level::~Level() {
  Unsubscribe();
}

void Level::Unsubscribe() {
  // Clear and the destructor both come here; the flag makes the second call do nothing.
  if (!subscribed_) return;
  LevelEvents::OnLevelCreated.Unsubscribe(this, &Level::LevelCreated);
  Player::PlayerEntity::OnPlayerCompletedLevel.Unsubscribe(this, &Level::PlayerCompletedLevel);
  Player::PlayerEntity::OnPlayerFailedLevel.Unsubscribe(this, &Level::PlayerFailedLevel);
  subscribed_ = false;
}

void Level::Create(int levelIndex, float successDelay, float failureDelay,
                   bool startLevelAfterSetup, const platform::content::TypeInfo* levelWorldType,
                   ILevelWorldParameters* worldParameters) {
  level_ = levelIndex;
  startLevelImmediately_ = startLevelAfterSetup;
  levelSuccessDelay_ = successDelay;
  levelFailureDelay_ = failureDelay;
  // Subscribed before CreateWorld, so a world that reports its creation at once is still heard.
  LevelEvents::OnLevelCreated.Subscribe(this, &Level::LevelCreated);
  Player::PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, &Level::PlayerCompletedLevel);
  Player::PlayerEntity::OnPlayerFailedLevel.Subscribe(this, &Level::PlayerFailedLevel);
  subscribed_ = true;

  worldObject_ = levelWorldType != nullptr && levelWorldType->createPlain
                     ? levelWorldType->createPlain()
                     : nullptr;
  // The cast of a null object is null too, so one check covers a missing type, one without a
  // factory and one that is no ILevelWorld.
  world_ = dynamic_cast<ILevelWorld*>(worldObject_.get());
  if (world_ == nullptr) {
    worldObject_.reset();
    throw ArgumentError(
        "", "Cannot create ILevelWorld instance from type: " +
                (levelWorldType != nullptr ? levelWorldType->shortName : std::string("(none)")));
  }
  world_->CreateWorld(levelIndex, worldParameters);
}

void Level::Clear(bool preserveCurrentLevelData) {
  Player::PlayerEntity::Current()->PrepareForLevelDestruction();
  // The world object is kept after this call, because its destruction may finish later, as with an
  // asynchronous scene unload.
  world_->DestroyWorld(preserveCurrentLevelData);
  Unsubscribe();
}

void Level::Start() {
  Player::PlayerEntity::Current()->StartLevel();
  LevelEvents::TriggerLevelStarted(level_);
}

const LevelPropertyMap* Level::FindLevelProperties() {
  return world_ != nullptr ? world_->LevelProperties() : nullptr;
}

void Level::LevelCreated(int /*levelIndex*/) {
  Player::IPlayerEntity* player = Player::PlayerEntity::Current();
  player->PrepareForLevel(world_->PlayerStartingPosition(), world_->PlayerStartingRotation(),
                          world_->SceneName());
  if (startLevelImmediately_) Start();
}

void Level::PlayerCompletedLevel() {
  TriggerLevelResulted(true);
}
void Level::PlayerFailedLevel() {
  TriggerLevelResulted(false);
}

void Level::TriggerLevelResulted(bool success) {
  const float delay = success ? levelSuccessDelay_ : levelFailureDelay_;
  // The timer outlives a cleared level, so it keeps the values and not the level itself.
  const int level = level_;
  Utility::TimerUtility::Instance()->RegisterScaleIndependentTimer(
      delay, Utility::CountdownScope::Level, [level, success](const std::string&) {
        LevelEvents::TriggerLevelResulting(level, success);
        LevelEvents::TriggerLevelResulted(level, success);
      });
}

}  // namespace tarvo::Commons::Levels
