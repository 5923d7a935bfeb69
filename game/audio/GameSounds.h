#pragma once

#include <cstdint>
#include <string>

#include "commons/audio/SoundProducer.h"
#include "game/gameplay/IDamageable.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform::ui {
class Button;
}

namespace tarvo::Vantor::Gameplay {

// The game's sounds: plays the sound producer set for each gameplay, level and button event it
// follows, and the music: the home piece from the start, cross-fading to the level piece when a
// level starts, ducked under the result sounds. It listens to the events the game raises anyway,
// so no gameplay code calls it.
class GameSounds final : public platform::Component {
 public:
  // The rate factor of the collect sound with `stacked` rockets already on the stack.
  float CollectPitch(int stacked) const;

  static void Reflect(platform::content::TypeBuilder<GameSounds>& b);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  using Producer = platform::Ref<Commons::Audio::SoundProducer>;
  static void Play(const Producer& producer, float pitch = 1.0f);

  void RocketCollected();
  void StackedCountUpdated(int count);
  void RocketLaunched(std::int32_t target);
  void RocketHit(DamageableType type);
  void ObstacleDestroyed(DamageableType type);
  void Exploded(glm::vec3 position);
  void PlayerFailed();
  void LevelStarted(int level);
  void LevelResulted(int level, bool success);
  void ButtonClicked(platform::ui::Button& button);

  Producer rocketCollected, rocketLaunched, rocketHit, containerShattered, stoneShattered,
      gateShattered, barrelExploded, tankDestroyed, riderCrashed, levelCompleted, levelFailed,
      buttonTapped;
  std::string homeMusic;
  std::string levelMusic;
  float musicFadeSeconds = 1.5f;    // real time
  float collectPitchStep = 1.0f;    // semitones per rocket already stacked
  int collectPitchSteps = 12;       // the pitch stops rising after this many
  float resultDuckVolume = 0.3f;    // of the music's volume, under a result sound
  float resultDuckSeconds = 1.6f;   // real time the music stays ducked
  float duckReleaseSeconds = 1.0f;  // real time it takes to come back
  int stacked_ = 0;
};

void RegisterAudioTypes();

}  // namespace tarvo::Vantor::Gameplay
