#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "commons/audio/AudioLibrary.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"

namespace platform::content {
class Resources;
}

namespace tarvo::Commons::Audio {

// The clips of a library by name, each loaded while its load level is.
class AudioRegistry {
 public:
  struct Entry {
    const AudioClipSettings* settings = nullptr;
    std::shared_ptr<const platform::AudioClip> clip;  // null while not loaded
    // The frame it last started in: the same clip twice in one frame would only sound louder.
    mutable std::int64_t lastFrame = -1;
  };

  // Checks the library: every clip has a name of its own and a file; an error names the
  // library's file and the field (clips[3].name).
  explicit AudioRegistry(std::shared_ptr<const AudioLibrary> library);

  // Reads every clip of `level` through the resources' "audio" loader; a file that is missing
  // or not a clip is an error naming the library's file, the field and the clip's file.
  void Load(AudioLoadLevel level, platform::content::Resources& resources);
  // Lets go of the clips of `level`, stopping them in `mixer` first; the resources release them
  // with the other unused assets.
  void Release(AudioLoadLevel level, platform::Mixer* mixer);

  // The clip called `name`; an unknown name is a KeyNotFoundError naming the library.
  const Entry& Find(const std::string& name) const;
  bool Contains(const std::string& name) const { return entries_.contains(name); }
  std::size_t LoadedCount() const;
  const AudioLibrary& Library() const { return *library_; }

 private:
  std::string Display() const;

  std::shared_ptr<const AudioLibrary> library_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// Registers the "audio" resource loader: WAV files under assets/audio/.
void RegisterAudioLoader(platform::content::Resources& resources);

}  // namespace tarvo::Commons::Audio
