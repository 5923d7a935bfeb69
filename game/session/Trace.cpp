/*
 * Turns game events into a line-by-line record of a run. Subscribe() hooks a handler to each event
 * source, and each handler packs its arguments into JSON fields and passes them to Write(), which
 * adds the frame, time and event name. From there a line goes either to the sink or to the file,
 * depending on which constructor made the trace. The handlers hold a bare `this`, so the
 * destructor has to detach them, and the engine must outlive the trace.
 */
#include "game/session/Trace.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "commons/audio/AudioSystem.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "commons/timer/TimerUtility.h"
#include "commons/ui/Panel.h"
#include "game/consent/ContextScreenManager.h"
#include "game/damageables/DamageableEvents.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/player/RocketEvents.h"
#include "game/player/VantorPlayerEntity.h"
#include "platform/input/InputModule.h"
#include "platform/services/AmplitudeClient.h"

namespace vantor::app {

using tarvo::Commons::Levels::LevelEvents;
using tarvo::Commons::Player::PlayerEntity;
using tarvo::Commons::UI::Panel;
using tarvo::Vantor::Gameplay::ContextScreenManager;
using tarvo::Vantor::Gameplay::DamageableEvents;
using tarvo::Vantor::Gameplay::DamageableType;
using tarvo::Vantor::Gameplay::GameplayEvents;
using tarvo::Vantor::Gameplay::RocketEvents;

namespace {

// These names end up in the rocketHit and obstacleDestroyed lines, so changing one changes the
// trace's output. The switch has no default label, which lets a compiler that checks enum switches
// report an enumerator added without a name.
const char* TypeName(DamageableType type) {
  switch (type) {
    case DamageableType::Stone:
      return "Stone";
    case DamageableType::BarrelTNT:
      return "BarrelTNT";
    case DamageableType::CubicTNT:
      return "CubicTNT";
    case DamageableType::Tank:
      return "Tank";
    case DamageableType::Container:
      return "Container";
    case DamageableType::PhaseGate:
      return "PhaseGate";
  }
  // Reached only by a value outside the enumerators above; the line is then still written, with
  // this text as its type.
  return "unknown";
}

const char* KindName(platform::input::InputEventKind kind) {
  switch (kind) {
    case platform::input::InputEventKind::Down:
      return "down";
    case platform::input::InputEventKind::Drag:
      return "drag";
    case platform::input::InputEventKind::Up:
      return "up";
    case platform::input::InputEventKind::Key:
      return "key";
  }
  return "unknown";
}

}  // namespace

// The input module is looked up once, here; input_ stays null when the engine has none, and the
// trace then runs without input lines.
Trace::Trace(platform::Engine& engine, const std::filesystem::path& path)
    : engine_(engine), input_(engine.GetModule<platform::input::InputModule>()), out_(path) {
  // Subscribing comes after the file is open. If opening throws, no handler has been registered
  // yet, which matters because the destructor does not run for an object whose constructor threw.
  Subscribe();
}

Trace::Trace(platform::Engine& engine, LineSink sink)
    : engine_(engine),
      input_(engine.GetModule<platform::input::InputModule>()),
      sink_(std::move(sink)) {
  // out_ stays empty in this form, so Close() does nothing and error() is never set.
  Subscribe();
}

// Registers each handler under `this` as its owner, the same key the destructor uses to remove it.
// An event added here needs its matching UnsubscribeAll there, or its handler would outlive the
// trace.
void Trace::Subscribe() {
  platform::Engine& engine = engine_;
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
    // The cast gives null when the current player is of another type or there is none; input lines
    // then carry no lateral field. The reference is renewed at each level start, so it does not
    // stay on an earlier level's rider.
    rider_ = platform::Ref<tarvo::Vantor::Gameplay::VantorPlayerEntity>(
        dynamic_cast<tarvo::Vantor::Gameplay::VantorPlayerEntity*>(PlayerEntity::Current()));
    Write("levelStarted", {{"level", l}});
  });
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

  GameplayEvents::OnRocketCollected.Subscribe(this, [this] { Write("rocketCollected"); });
  GameplayEvents::OnStackedRocketCountUpdated.Subscribe(this, [this](int count) {
    Write("stackedRocketCount", {{"count", count}});
  });
  GameplayEvents::OnAttackPhaseUpdated.Subscribe(this, [this](bool active) {
    Write("attackPhase", {{"active", active}});
  });
  RocketEvents::OnRocketLaunched.Subscribe(this, [this](std::int32_t target) {
    Write("rocketLaunched", {{"target", target}});
  });
  // The enum goes out as text through TypeName, so the trace does not depend on the enumerators'
  // numeric values.
  RocketEvents::OnRocketHit.Subscribe(this, [this](DamageableType type) {
    Write("rocketHit", {{"type", TypeName(type)}});
  });
  DamageableEvents::OnObstacleDestroyed.Subscribe(this, [this](DamageableType type) {
    Write("obstacleDestroyed", {{"type", TypeName(type)}});
  });
  DamageableEvents::OnExplosion.Subscribe(this, [this](const glm::vec3& p) {
    // Three plain numbers in braces become a JSON array, while a pair that starts with a string
    // becomes a key and its value. The field therefore reads "position":[x,y,z].
    Write("explosion", {{"position", {p.x, p.y, p.z}}});
  });
  Panel::OnAnyPanelOpened.Subscribe(this, [this](Panel& panel) {
    Write("panelOpened", {{"name", panel.ShortTypeName()}});
  });
  Panel::OnAnyPanelClosed.Subscribe(this, [this](Panel& panel) {
    Write("panelClosed", {{"name", panel.ShortTypeName()}});
  });
  ContextScreenManager::OnATTInitializationCompleted.Subscribe(
      this, [this] { Write("consentCompleted"); });
  tarvo::Commons::Audio::AudioSystem::OnSoundPlayed.Subscribe(
      this, [this](const std::string& name, platform::AudioChannel channel) {
        Write("soundPlayed", {{"name", name}, {"channel", platform::ToString(channel)}});
      });
  // Type and properties only: the key is no part of an event, and the session's wall-clock
  // stamps would make runs differ.
  platform::AmplitudeClient::OnEventLogged.Subscribe(
      this, [this](const platform::AmplitudeLoggedEvent& e) {
        // Starts as an empty object, not a default null, so an event without properties is written
        // with {}.
        nlohmann::json properties = nlohmann::json::object();
        for (const auto& entry : e.properties)
          std::visit([&](const auto& v) { properties[entry.first] = v; }, entry.second);
        Write("analytics", {{"type", e.eventType}, {"properties", std::move(properties)}});
      });
  if (input_ != nullptr)
    input_->eventAccepted.Subscribe(this, [this](const platform::input::InputEvent& e) {
      // Key events take a short form and return early: the line has the fixed key "back" and no
      // pointer, position or lateral.
      if (e.kind == platform::input::InputEventKind::Key) {
        Write("input", {{"kind", "key"}, {"key", "back"}});
        return;
      }
      nlohmann::json line = {{"kind", KindName(e.kind)},
                             {"pointer", e.pointerId},
                             {"position", {e.position.x, e.position.y}}};
      if (const auto* rider = rider_.Get())
        line["lateral"] = rider->MovementHandler().LateralShift();
      Write("input", std::move(line));
    });
}

// Mirrors Subscribe() entry by entry. Most of these events are static and live on after the trace,
// so a handler left behind would be called with a dangling `this`.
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
  GameplayEvents::OnRocketCollected.UnsubscribeAll(this);
  GameplayEvents::OnStackedRocketCountUpdated.UnsubscribeAll(this);
  GameplayEvents::OnAttackPhaseUpdated.UnsubscribeAll(this);
  RocketEvents::OnRocketLaunched.UnsubscribeAll(this);
  RocketEvents::OnRocketHit.UnsubscribeAll(this);
  DamageableEvents::OnObstacleDestroyed.UnsubscribeAll(this);
  DamageableEvents::OnExplosion.UnsubscribeAll(this);
  Panel::OnAnyPanelOpened.UnsubscribeAll(this);
  Panel::OnAnyPanelClosed.UnsubscribeAll(this);
  ContextScreenManager::OnATTInitializationCompleted.UnsubscribeAll(this);
  tarvo::Commons::Audio::AudioSystem::OnSoundPlayed.UnsubscribeAll(this);
  platform::AmplitudeClient::OnEventLogged.UnsubscribeAll(this);
  // The same null test as in Subscribe(): without an input module nothing was registered.
  if (input_ != nullptr) input_->eventAccepted.UnsubscribeAll(this);
}

void Trace::Write(const std::string& event) {
  Write(event, nlohmann::json::object());
}

// Builds one line and hands it to the sink or the file. For example, Write("levelStarted",
// {{"level", 3}}) at frame 120 and time 2.5 gives
// {"event":"levelStarted","frame":120,"level":3,"time":2.5}; the library's default object type
// sorts its keys.
void Trace::Write(const std::string& event, nlohmann::json fields) {
  nlohmann::json line = {
      {"frame", engine_.time().frameCount}, {"time", engine_.time().time}, {"event", event}};
  // Fields are merged last, so a field called "frame", "time" or "event" would replace the
  // standard value.
  for (auto& [k, v] : fields.items())
    line[k] = v;
  // A sink takes precedence and bypasses the error handling below; what it throws leaves Write().
  if (sink_) {
    sink_(line.dump());
    return;
  }
  // After the first failure later lines are dropped, so the file has no gap followed by more
  // lines. A trace built with an empty sink has no file either and drops its lines here.
  if (error_ || !out_) return;
  try {
    out_->Write(line.dump() + '\n');
  } catch (const platform::io::IoError& e) {
    error_ = e.what();
  }
}

void Trace::Close() {
  if (!out_) return;
  try {
    out_->Close();
  } catch (const platform::io::IoError& e) {
    // An earlier write error is kept, since it tells where the trace first became incomplete.
    if (!error_) error_ = e.what();
  }
}

}  // namespace vantor::app
