/*
 * Ties the audio system's lifetime to a scene component: Awake starts it from the library and
 * applies the three channel volumes, OnDestroy stops it, and app pauses are passed on in between.
 */
#include "commons/audio/AudioManager.h"

#include "commons/audio/AudioSystem.h"
#include "commons/init/Errors.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Commons::Audio {

void AudioManager::Awake() {
  if (library == nullptr)
    throw ArgumentNullError("AudioManager.library", "the audio manager needs its library");
  AudioSystem& system = AudioSystem::Start(library);
  // The volume fields are read here only, once Start has returned the system they apply to.
  system.SetChannelVolume(AudioChannel::Effects, effectsVolume);
  system.SetChannelVolume(AudioChannel::Interface, interfaceVolume);
  system.SetChannelVolume(AudioChannel::Music, musicVolume);
}

void AudioManager::OnDestroy() {
  AudioSystem::Stop();
}

void AudioManager::OnApplicationPause(bool paused) {
  // A pause that comes while no system is current is ignored.
  if (AudioSystem* system = AudioSystem::Current()) system->SetPaused(paused);
}

void AudioManager::Reflect(platform::content::TypeBuilder<AudioManager>& b) {
  b.NonPublic("library", &AudioManager::library)
      .NonPublic("effectsVolume", &AudioManager::effectsVolume)
      .NonPublic("interfaceVolume", &AudioManager::interfaceVolume)
      .NonPublic("musicVolume", &AudioManager::musicVolume);
}

}  // namespace tarvo::Commons::Audio
