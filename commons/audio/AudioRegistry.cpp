/*
 * Keeps the library's clips by name and holds their sound data while their load level is in use.
 * The constructor checks the whole library and makes an entry without data for each clip; Load
 * fills the entries of one level through the resource loader, and Release empties them again.
 * RegisterAudioLoader has to run on the same Resources before Load, since it supplies the "audio"
 * loader that Load asks for.
 */
#include "commons/audio/AudioRegistry.h"

#include "commons/init/Errors.h"
#include "platform/audio/WavFile.h"
#include "platform/content/ContentError.h"
#include "platform/content/Resources.h"

namespace tarvo::Commons::Audio {

AudioRegistry::AudioRegistry(std::shared_ptr<const AudioLibrary> library)
    : library_(std::move(library)) {
  if (library_ == nullptr) throw ArgumentNullError("library", "the audio registry needs a library");
  const auto& clips = library_->Clips();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // The index leads to the faulty entry: a third clip without a name is reported as field
    // 'clips[2].name'.
    const std::string field = "clips[" + std::to_string(i) + "]";
    if (clips[i].Name().empty())
      throw platform::content::ContentError(Display() + ": field '" + field +
                                            ".name': a clip needs a name");
    if (clips[i].File().empty())
      throw platform::content::ContentError(Display() + ": field '" + field + ".file': clip '" +
                                            clips[i].Name() + "' names no file");
    // The entry points into the library's own vector, which library_ keeps alive. emplace refuses
    // a name already present, which is how a duplicate is noticed.
    if (!entries_.emplace(clips[i].Name(), Entry{&clips[i], nullptr}).second)
      throw platform::content::ContentError(Display() + ": field '" + field + ".name': clip '" +
                                            clips[i].Name() + "' is listed twice");
  }
}

std::string AudioRegistry::Display() const {
  return "settings/" + library_->resourcePath() + ".json";
}

void AudioRegistry::Load(AudioLoadLevel level, platform::content::Resources& resources) {
  const auto& clips = library_->Clips();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].LoadLevel() != level) continue;
    // The constructor entered every clip's name, so find cannot miss here.
    Entry& entry = entries_.find(clips[i].Name())->second;
    // A clip already in memory is kept, so loading a level twice, or again after a failure, reads
    // only what is still absent.
    if (entry.clip != nullptr) continue;
    try {
      // The loader hands back an untyped pointer; this cast is right only because
      // RegisterAudioLoader's function makes an AudioClip.
      entry.clip = std::static_pointer_cast<const platform::AudioClip>(
          resources.LoadResource("audio", clips[i].File()));
    } catch (const std::exception& e) {
      throw platform::content::ContentError(Display() + ": field 'clips[" + std::to_string(i) +
                                            "].file': clip '" + clips[i].Name() + "': " + e.what());
    }
  }
}

void AudioRegistry::Release(AudioLoadLevel level, platform::Mixer* mixer) {
  for (auto& [name, entry] : entries_) {
    if (entry.settings->LoadLevel() != level || entry.clip == nullptr) continue;
    // The mixer is told to stop the clip while the pointer is still valid, because the reset below
    // may free the data.
    if (mixer != nullptr) mixer->StopClip(entry.clip.get());
    entry.clip.reset();
  }
}

const AudioRegistry::Entry& AudioRegistry::Find(const std::string& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) throw KeyNotFoundError(Display() + ": no clip named '" + name + "'");
  return it->second;
}

std::size_t AudioRegistry::LoadedCount() const {
  std::size_t count = 0;
  for (const auto& [name, entry] : entries_)
    count += entry.clip != nullptr ? 1 : 0;
  return count;
}

void RegisterAudioLoader(platform::content::Resources& resources) {
  resources.RegisterResourceLoader(
      "audio", "audio", [](const std::filesystem::path& file) -> std::shared_ptr<const void> {
        return std::make_shared<const platform::AudioClip>(
            platform::ReadWavFile(file, "audio/" + file.filename().string()));
      });
}

}  // namespace tarvo::Commons::Audio
