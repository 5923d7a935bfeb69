/*
 * Turns level, player and gameplay events into one printed line for each level result. A scene
 * load leaves its name behind, level creation ties that name to the level, the start resets the
 * counters, the player's end freezes the time, and the result prints it all. The handlers share
 * the members of this object and rely on the events arriving in that order.
 */
#include "apps/vantor/LevelTally.h"

#include <fmt/format.h>

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/gameplay/GameplayEvents.h"
#include "platform/core/SceneManager.h"
#include "platform/time/Time.h"

namespace vantor::app {

using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;
using tarvo::Vantor::Gameplay::GameplayEvents;

LevelTally::LevelTally(platform::SceneManager& scenes, int levels, std::ostream& out)
    : scenes_(scenes), levels_(levels), out_(out) {
  scenes_.sceneLoaded.Subscribe(
      this, [this](platform::Scene& s, platform::LoadSceneMode) { lastLoaded_ = s.name(); });
  // A level world raises its creation right after its scene arrived.
  LevelEvents::OnLevelCreated.Subscribe(this, [this](int) { scene_ = lastLoaded_; });
  // Each start clears the counts, so a restarted level doesn't carry over rockets or obstacles
  // from the failed try.
  LevelEvents::OnLevelStarted.Subscribe(this, [this](int) {
    startedAt_ = platform::Time::GameTime();
    riddenFor_ = 0.0;
    riding_ = true;
    rockets_ = 0;
    obstacles_ = 0;
  });
  // Whichever of completed or failed comes first ends the ride; riding_ is then false and a second
  // one changes nothing. A start at 12.0 and a failure at 45.5 give 33.5 s, however much later the
  // result arrives.
  auto stop = [this] {
    if (!riding_) return;
    riding_ = false;
    riddenFor_ = platform::Time::GameTime() - startedAt_;
  };
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, stop);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, stop);
  // Only what happens between start and stop counts; a rocket collected after the ride adds 0.
  GameplayEvents::OnRocketCollected.Subscribe(this, [this] { rockets_ += riding_ ? 1 : 0; });
  GameplayEvents::OnObstacleDestroyed.Subscribe(this, [this] { obstacles_ += riding_ ? 1 : 0; });
  LevelEvents::OnLevelResulted.Subscribe(this, [this](int level, bool success) {
    // Once done() holds, further results are neither counted nor printed.
    if (done()) return;
    ++played_;
    completed_ += success ? 1 : 0;
    out_ << fmt::format(
                "{}: level {} {} {} in {:.2f} s, {} rockets collected, {} obstacles "
                "destroyed\n",
                played_, level, scene_, success ? "completed" : "failed", riddenFor_, rockets_,
                obstacles_)
         << std::flush;
  });
}

// The handlers capture this, and most events are static and outlive the tally, so each
// subscription of the constructor needs its match here. The scene manager must still exist at this
// point.
LevelTally::~LevelTally() {
  scenes_.sceneLoaded.UnsubscribeAll(this);
  LevelEvents::OnLevelCreated.UnsubscribeAll(this);
  LevelEvents::OnLevelStarted.UnsubscribeAll(this);
  LevelEvents::OnLevelResulted.UnsubscribeAll(this);
  PlayerEntity::OnPlayerCompletedLevel.UnsubscribeAll(this);
  PlayerEntity::OnPlayerFailedLevel.UnsubscribeAll(this);
  GameplayEvents::OnRocketCollected.UnsubscribeAll(this);
  GameplayEvents::OnObstacleDestroyed.UnsubscribeAll(this);
}

}  // namespace vantor::app
