/*
 * Lets an object in a scene play one named clip through the current AudioSystem. The name is
 * checked when the object wakes, so a misspelt clip fails there and not at its first play.
 */
#include "commons/audio/SoundProducer.h"

#include "commons/audio/AudioSystem.h"
#include "platform/content/ContentError.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tarvo::Commons::Audio {

bool SoundProducer::Play(float pitchFactor) {
  AudioSystem* system = AudioSystem::Current();
  // The factors multiply: a pitch of 0.5 here with a pitchFactor of 2 plays at the normal rate.
  return system != nullptr && system->PlaySound(clip, volume, pitch * pitchFactor);
}

void SoundProducer::Awake() {
  const AudioSystem* system = AudioSystem::Current();
  // Without a running system there is no registry to check against, so the name passes unchecked.
  if (system == nullptr || system->Registry().Contains(clip)) return;
  throw platform::content::ContentError(
      "scenes/" + gameObject().scene().name() + ".json: object '" + gameObject().name() +
      "': component tarvo.Commons.Audio.SoundProducer: field "
      "'clip': no clip named '" +
      clip + "' in settings/" + system->Registry().Library().resourcePath() + ".json");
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
