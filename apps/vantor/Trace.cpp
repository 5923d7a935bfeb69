/*
 * Subscribes to scene, level, player and timer events and writes each as a JSON line through
 * Write, which adds the frame and the game time. Lines stand in the order the events reach this
 * object. The engine is held by reference and must outlive the trace, both for its clock and for
 * the unsubscribing at the end.
 */
#include "apps/vantor/Trace.h"

#include <stdexcept>

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "commons/timer/TimerUtility.h"

namespace vantor::app {

using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;

Trace::Trace(platform::Engine& engine, const std::string& path) : engine_(engine), out_(path) {
  // Thrown before the first Subscribe: the destructor doesn't run for a constructor that throws,
  // so a handler registered earlier would keep a dangling this.
  if (!out_) throw std::runtime_error("cannot write the trace file " + path);
  auto& scenes = engine.sceneManager();
  scenes.sceneLoaded.Subscribe(this, [this](platform::Scene& s, platform::LoadSceneMode) {
    Write("sceneLoaded", {{"scene", s.name()}});
  });
  scenes.sceneUnloaded.Subscribe(this, [this](platform::Scene& s) {
    Write("sceneUnloaded", {{"scene", s.name()}});
  });
  LevelEvents::OnLevelCreated.Subscribe(this, [this](int l) {
    Write("levelCreated", {{"level", l}});
  });
  LevelEvents::OnLevelStarted.Subscribe(this, [this](int l) {
    Write("levelStarted", {{"level", l}});
  });
  // Resulting and resulted are separate events and get separate lines, so a trace shows what
  // happened between the two.
  LevelEvents::OnLevelResulting.Subscribe(this, [this](int l, bool s) {
    Write("levelResulting", {{"level", l}, {"success", s}});
  });
  LevelEvents::OnLevelResulted.Subscribe(this, [this](int l, bool s) {
    Write("levelResulted", {{"level", l}, {"success", s}});
  });
  LevelEvents::OnLevelDestroying.Subscribe(this, [this](int l) {
    Write("levelDestroying", {{"level", l}});
  });
  LevelEvents::OnLevelDestroyed.Subscribe(this, [this](int l) {
    Write("levelDestroyed", {{"level", l}});
  });
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, [this] { Write("playerCompleted"); });
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, [this] { Write("playerFailed"); });
  tarvo::Commons::Utility::TimerUtility::OnTimerCompleted.Subscribe(
      this, [this](const std::string& id) {
        Write("timerCompleted", {{"id", id}});
      });
}

// Mirrors the constructor: an event subscribed there and left out here would call into a destroyed
// object, as the static events live on.
Trace::~Trace() {
  auto& scenes = engine_.sceneManager();
  scenes.sceneLoaded.UnsubscribeAll(this);
  scenes.sceneUnloaded.UnsubscribeAll(this);
  LevelEvents::OnLevelCreated.UnsubscribeAll(this);
  LevelEvents::OnLevelStarted.UnsubscribeAll(this);
  LevelEvents::OnLevelResulting.UnsubscribeAll(this);
  LevelEvents::OnLevelResulted.UnsubscribeAll(this);
  LevelEvents::OnLevelDestroying.UnsubscribeAll(this);
  LevelEvents::OnLevelDestroyed.UnsubscribeAll(this);
  PlayerEntity::OnPlayerCompletedLevel.UnsubscribeAll(this);
  PlayerEntity::OnPlayerFailedLevel.UnsubscribeAll(this);
  tarvo::Commons::Utility::TimerUtility::OnTimerCompleted.UnsubscribeAll(this);
}

// Starts from the common fields and then copies the event's own over them, so a field called
// frame, time or event would replace the common one. nlohmann::json keeps object keys sorted, so a
// level start reads {"event":"levelStarted","frame":120,"level":3,"time":2.0}.
void Trace::Write(const std::string& event, nlohmann::json fields) {
  nlohmann::json line = {
      {"frame", engine_.time().frameCount}, {"time", engine_.time().time}, {"event", event}};
  for (auto& [k, v] : fields.items())
    line[k] = v;
  out_ << line.dump() << '\n';
  out_.flush();
}

}  // namespace vantor::app
