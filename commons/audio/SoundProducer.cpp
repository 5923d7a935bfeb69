#include "commons/audio/SoundProducer.h"

#include "commons/audio/AudioSystem.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Commons::Audio {

bool SoundProducer::Play(float pitchFactor) {
  AudioSystem* system = AudioSystem::Current();
  return system != nullptr && system->PlaySound(clip, volume, pitch * pitchFactor);
}

void SoundProducer::OnEnable() {
  if (playOnEnable) Play();
}

void SoundProducer::Reflect(platform::content::TypeBuilder<SoundProducer>& b) {
  b.NonPublic("clip", &SoundProducer::clip)
      .NonPublic("volume", &SoundProducer::volume)
      .NonPublic("pitch", &SoundProducer::pitch)
      .NonPublic("playOnEnable", &SoundProducer::playOnEnable);
}

}  // namespace tarvo::Commons::Audio
