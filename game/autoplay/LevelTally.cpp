/*
 * Keeps a running score of an automated run by listening to scene, level, player and gameplay
 * events, and prints a line for each level result. A level start zeroes the counters and opens the
 * ride, the rider's completion or failure closes it and fixes its time, and the level result then
 * prints what was gathered. The time and counts are therefore right only if events arrive in that
 * order. Long runs also compare the process's memory and open files between an early result and
 * the last.
 */
#include "game/autoplay/LevelTally.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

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
  LevelEvents::OnLevelStarted.Subscribe(this, [this](int) {
    startedAt_ = platform::Time::GameTime();
    riddenFor_ = 0.0;
    riding_ = true;
    rockets_ = 0;
    obstacles_ = 0;
  });
  // Only the first completion or failure after a start sets the time; later ones find `riding_`
  // false and leave it alone.
  auto stop = [this] {
    if (!riding_) return;
    riding_ = false;
    riddenFor_ = platform::Time::GameTime() - startedAt_;
  };
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, stop);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, stop);
  // Pickups and breakages outside a ride add nothing, so what happens between the rider's result
  // and the printed line is not counted.
  GameplayEvents::OnRocketCollected.Subscribe(this, [this] { rockets_ += riding_ ? 1 : 0; });
  GameplayEvents::OnObstacleDestroyed.Subscribe(this, [this] { obstacles_ += riding_ ? 1 : 0; });
  LevelEvents::OnLevelResulted.Subscribe(this, [this](int level, bool success) {
    // Results beyond the number asked for are neither counted nor printed.
    if (done()) return;
    ++played_;
    completed_ += success ? 1 : 0;
    out_ << fmt::format(
                "{}: level {} {} {} in {:.2f} s, {} rockets collected, {} obstacles "
                "destroyed\n",
                played_, level, scene_, success ? "completed" : "failed", riddenFor_, rockets_,
                obstacles_)
         << std::flush;
    NoteResources();
  });
}

LevelTally::Resources LevelTally::Measure() {
  Resources r;
  std::ifstream status("/proc/self/status");
  // `stol` skips the blanks after the label and stops at the unit, so "VmRSS:   20480 kB" gives
  // 20480. Without such a line the value stays 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) r.residentKiB = std::stol(line.substr(6));
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error))
    ++r.openFiles;
  // The listing's own descriptor is open while it runs.
  r.openFiles = std::max(0, r.openFiles - 1);
  return r;
}

void LevelTally::NoteResources() {
  if (levels_ < kResourceLevel) return;
  if (played_ == kResourceLevel) {
    early_ = Measure();
    early_.level = played_;
  }
  if (!done()) return;
  Resources last = Measure();
  last.level = played_;
  // Growth relative to the early reading: 50000 KiB then 51000 KiB gives +2.0 %. An early reading
  // of 0 reports 0.0 rather than dividing by zero.
  const double change = early_.residentKiB > 0
                            ? 100.0 * static_cast<double>(last.residentKiB - early_.residentKiB) /
                                  static_cast<double>(early_.residentKiB)
                            : 0.0;
  for (const Resources& r : {early_, last})
    out_ << fmt::format("resources at level {}: {} KiB resident, {} open files\n", r.level,
                        r.residentKiB, r.openFiles);
  out_ << fmt::format("resident memory changed by {:+.1f} % from level {} to level {}\n", change,
                      early_.level, last.level)
       << std::flush;
}

// The handlers capture `this`, so each subscription must end before the object does; `scenes` has
// to outlive it.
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
