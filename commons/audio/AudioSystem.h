#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commons/audio/AudioLibrary.h"
#include "commons/audio/AudioRegistry.h"
#include "platform/audio/Mixer.h"
#include "platform/core/EngineEvent.h"
#include "platform/core/EngineStore.h"

namespace tarvo::Commons::Audio {

// The library's sound: the registry of clips, loaded by load level as levels come and go, and
// what plays them on the engine's mixer (platform::AudioModule) by channel. One per engine,
// started by the AudioManager component. Without an audio module it loads and checks
// everything and plays nothing.
class AudioSystem {
 public:
  explicit AudioSystem(std::shared_ptr<const AudioLibrary> library);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The current engine's system, or nullptr before one started.
  static AudioSystem* Current();
  // Makes the current engine's system and loads its game-level clips.
  static AudioSystem& Start(std::shared_ptr<const AudioLibrary> library);
  static void Stop();

  // A clip started: its name and channel (for traces and tests).
  static inline platform::EngineEvent<const std::string&, AudioChannel> OnSoundPlayed;

  // Plays clip `name` once at its library volume times `volume`, its rate times `pitch`.
  // Returns false when nothing started: the sound is off, the clip's load level is not loaded,
  // or the clip already started in this frame (twice at once would only be louder). An
  // unknown name is a KeyNotFoundError.
  bool PlaySound(const std::string& name, float volume = 1.0f, float pitch = 1.0f);
  // Cross-fades from the music playing (if any) to the loop `name` over `fadeSeconds` of real
  // time; the piece already playing goes on as it is.
  void PlayMusic(const std::string& name, float fadeSeconds);
  void StopMusic(float fadeSeconds);
  // The music makes room for a sound: down to `gain` at once, held `holdSeconds`, back over
  // `releaseSeconds`.
  void DuckMusic(float gain, float holdSeconds, float releaseSeconds);
  // The name of the music playing, empty for none.
  const std::string& MusicPlaying() const { return musicName_; }

  void SetChannelVolume(AudioChannel channel, float volume);
  // The player's sound switch: off silences everything at once and starts no sound, while the
  // music runs on unheard so that switching back finds it in time.
  // Without `ramp` the change is at once (before anything has played).
  void SetSoundOn(bool on, bool ramp = true);
  bool SoundOn() const { return soundOn_; }

  // The app went to the background (or came back): everything holds still meanwhile.
  void SetPaused(bool paused);

  const AudioRegistry& Registry() const { return registry_; }

 private:
  void LevelCreated(int level);
  void LevelDestroying(int level);
  platform::Mixer* Mixer() const;

  AudioRegistry registry_;
  bool soundOn_ = true;
  platform::VoiceId music_;
  std::string musicName_;
  static inline platform::EngineScoped<std::unique_ptr<AudioSystem>> current_;
};

void RegisterAudioTypes();

}  // namespace tarvo::Commons::Audio
