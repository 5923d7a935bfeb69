/*
 * Turns gameplay, level and button events into sound producer calls, and steers the background
 * music through the current AudioSystem. Awake applies the player's saved switches and then
 * subscribes one handler per event, Start begins the home music, and OnDestroy drops the rocket
 * and damageable subscriptions. Most handlers just choose a producer and hand it to Play; the one
 * piece of state carried between events is the stacked rocket count, which sets the pitch of the
 * collect sound. Music calls are skipped when there is no current AudioSystem.
 */
#include "game/audio/GameSounds.h"

#include <algorithm>
#include <cmath>

#include "commons/audio/AudioSystem.h"
#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/damageables/DamageableEvents.h"
#include "game/data/PlayerSwitches.h"
#include "game/gameplay/GameplayEvents.h"
#include "game/player/RocketEvents.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"
#include "platform/ui/Button.h"

namespace tarvo::Vantor::Gameplay {

using Commons::Audio::AudioSystem;
using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;

// Converts semitones to a playback rate, where 12 semitones double it. With the default fields, 3
// stacked rockets give 2^(3/12), about 1.19, and 12 or more give 2.0.
float GameSounds::CollectPitch(int stacked) const {
  // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
  // its bounds are reversed. A negative collectPitchSteps therefore means no pitch rise.
  const int steps = std::clamp(stacked, 0, std::max(collectPitchSteps, 0));
  return std::exp2(static_cast<float>(steps) * collectPitchStep / 12.0f);
}

void GameSounds::Play(const Producer& producer, float pitch) {
  // A reference that yields no producer is simply silent, so a sound can be left unset.
  if (Commons::Audio::SoundProducer* p = producer.Get()) p->Play(pitch);
}

void GameSounds::Awake() {
  // The player's saved switches hold before the first sound.
  Data::PlayerSwitches::Apply();
  GameplayEvents::OnRocketCollected.Subscribe(this, &GameSounds::RocketCollected);
  GameplayEvents::OnStackedRocketCountUpdated.Subscribe(this, &GameSounds::StackedCountUpdated);
  RocketEvents::OnRocketLaunched.Subscribe(this, &GameSounds::RocketLaunched);
  RocketEvents::OnRocketHit.Subscribe(this, &GameSounds::RocketHit);
  DamageableEvents::OnObstacleDestroyed.Subscribe(this, &GameSounds::ObstacleDestroyed);
  DamageableEvents::OnExplosion.Subscribe(this, &GameSounds::Exploded);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, &GameSounds::PlayerFailed);
  LevelEvents::OnLevelStarted.Subscribe(this, &GameSounds::LevelStarted);
  LevelEvents::OnLevelResulted.Subscribe(this, &GameSounds::LevelResulted);
  platform::ui::Button::OnAnyClick.Subscribe(this, &GameSounds::ButtonClicked);
}

void GameSounds::Start() {
  // An empty name means no home music is requested.
  if (AudioSystem* audio = AudioSystem::Current(); audio != nullptr && !homeMusic.empty())
    audio->PlayMusic(homeMusic, musicFadeSeconds);
}

void GameSounds::OnDestroy() {
  // The two hubs that stay process-wide keep no subscriber of a destroyed component.
  RocketEvents::OnRocketLaunched.UnsubscribeAll(this);
  // UnsubscribeAll takes the same `this` that Awake passed to Subscribe; a new subscription to
  // either hub needs its matching line here.
  RocketEvents::OnRocketHit.UnsubscribeAll(this);
  DamageableEvents::OnObstacleDestroyed.UnsubscribeAll(this);
  DamageableEvents::OnExplosion.UnsubscribeAll(this);
}

void GameSounds::RocketCollected() {
  // Uses the count from the latest StackedCountUpdated, so the order in which the two events are
  // raised decides whether this rocket is already included.
  Play(rocketCollected, CollectPitch(stacked_));
}

void GameSounds::StackedCountUpdated(int count) {
  // Stored unchecked; CollectPitch does the clamping.
  stacked_ = count;
}

void GameSounds::RocketLaunched(std::int32_t) {
  Play(rocketLaunched);
}

void GameSounds::RocketHit(DamageableType type) {
  // Each hit on a container breaks a piece off it; other obstacles sound their end when
  // destroyed.
  Play(type == DamageableType::Container ? containerShattered : rocketHit);
}

void GameSounds::ObstacleDestroyed(DamageableType type) {
  // There is no default case, so a new DamageableType stays silent here until it is given one.
  switch (type) {
    case DamageableType::Stone:
      Play(stoneShattered);
      break;
    case DamageableType::PhaseGate:
      Play(gateShattered);
      break;
    case DamageableType::Tank:
      Play(tankDestroyed);
      break;
    case DamageableType::BarrelTNT:
    case DamageableType::CubicTNT:
    case DamageableType::Container:
      // Barrels sound with their explosion; containers with each hit.
      break;
  }
}

// The position is ignored: every explosion plays the same producer at normal pitch.
void GameSounds::Exploded(glm::vec3) {
  Play(barrelExploded);
}

void GameSounds::PlayerFailed() {
  Play(riderCrashed);
}

void GameSounds::LevelStarted(int) {
  // With an empty levelMusic no request is made, so whatever is playing carries on.
  if (AudioSystem* audio = AudioSystem::Current(); audio != nullptr && !levelMusic.empty())
    audio->PlayMusic(levelMusic, musicFadeSeconds);
}

void GameSounds::LevelResulted(int, bool success) {
  // Only the ducking depends on the audio system; the result sound is attempted either way. By
  // default the music drops to 0.3 of its volume for 1.6 s, then takes 1 s to return.
  if (AudioSystem* audio = AudioSystem::Current())
    audio->DuckMusic(resultDuckVolume, resultDuckSeconds, duckReleaseSeconds);
  Play(success ? levelCompleted : levelFailed);
}

void GameSounds::ButtonClicked(platform::ui::Button&) {
  Play(buttonTapped);
}

void GameSounds::Reflect(platform::content::TypeBuilder<GameSounds>& b) {
  // The strings are independent of the C++ member names, so renaming a member does not rename its
  // registered field. stacked_ is left out because it is run-time state.
  b.NonPublic("rocketCollected", &GameSounds::rocketCollected)
      .NonPublic("rocketLaunched", &GameSounds::rocketLaunched)
      .NonPublic("rocketHit", &GameSounds::rocketHit)
      .NonPublic("containerShattered", &GameSounds::containerShattered)
      .NonPublic("stoneShattered", &GameSounds::stoneShattered)
      .NonPublic("gateShattered", &GameSounds::gateShattered)
      .NonPublic("barrelExploded", &GameSounds::barrelExploded)
      .NonPublic("tankDestroyed", &GameSounds::tankDestroyed)
      .NonPublic("riderCrashed", &GameSounds::riderCrashed)
      .NonPublic("levelCompleted", &GameSounds::levelCompleted)
      .NonPublic("levelFailed", &GameSounds::levelFailed)
      .NonPublic("buttonTapped", &GameSounds::buttonTapped)
      .NonPublic("homeMusic", &GameSounds::homeMusic)
      .NonPublic("levelMusic", &GameSounds::levelMusic)
      .NonPublic("musicFadeSeconds", &GameSounds::musicFadeSeconds)
      .NonPublic("collectPitchStep", &GameSounds::collectPitchStep)
      .NonPublic("collectPitchSteps", &GameSounds::collectPitchSteps)
      .NonPublic("resultDuckVolume", &GameSounds::resultDuckVolume)
      .NonPublic("resultDuckSeconds", &GameSounds::resultDuckSeconds)
      .NonPublic("duckReleaseSeconds", &GameSounds::duckReleaseSeconds);
}

void RegisterAudioTypes() {
  // The qualification matters: an unqualified call would find this function and recurse without
  // end.
  Commons::Audio::RegisterAudioTypes();
  platform::content::TypeRegistry::Global().Register<GameSounds>(
      "tarvo.Vantor.Gameplay.GameSounds");
}

}  // namespace tarvo::Vantor::Gameplay
