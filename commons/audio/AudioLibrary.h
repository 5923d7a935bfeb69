#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"

namespace tarvo::Commons::Audio {

using AudioChannel = platform::AudioChannel;

// When a clip is in memory: for the whole game, or from the creation of each level to its
// destruction.
enum class AudioLoadLevel : std::int32_t { Game = 0, Level = 1 };

// One clip of the library: the name the game plays it by and the file it is read from.
class AudioClipSettings {
 public:
  const std::string& Name() const { return name; }
  // Relative to assets/audio/, with its extension ("RocketHit.wav").
  const std::string& File() const { return file; }
  AudioChannel Channel() const { return channel; }
  AudioLoadLevel LoadLevel() const { return loadLevel; }
  float Volume() const { return volume; }  // linear, 0..1
  // Whether the clip repeats until it is stopped (music).
  bool Loop() const { return loop; }

  static void Reflect(platform::content::TypeBuilder<AudioClipSettings>& b);

 private:
  std::string name;
  std::string file;
  AudioChannel channel = AudioChannel::Effects;
  AudioLoadLevel loadLevel = AudioLoadLevel::Game;
  float volume = 1.0f;
  bool loop = false;
};

// The audio registry's settings asset: every clip the game may play.
class AudioLibrary : public platform::content::SettingsAsset {
 public:
  const std::vector<AudioClipSettings>& Clips() const { return clips; }

  static void Reflect(platform::content::TypeBuilder<AudioLibrary>& b);

 private:
  std::vector<AudioClipSettings> clips;
};

}  // namespace tarvo::Commons::Audio
