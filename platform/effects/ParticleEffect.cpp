/*
 * Runs the play clock of an effect: Awake may start it, Update advances it by the frame's delta
 * time, and the end of a cycle either wraps or stops it.
 */
#include "platform/effects/ParticleEffect.h"

#include <cmath>

#include "platform/content/TypeBuilder.h"
#include "platform/time/Time.h"

namespace platform {

void ParticleEffect::Play() {
  if (playing_) return;
  playing_ = true;
  elapsed_ = 0.0f;
}

void ParticleEffect::Stop() {
  playing_ = false;
}

void ParticleEffect::Awake() {
  if (playOnAwake) Play();
}

void ParticleEffect::Update() {
  if (!playing_) return;
  elapsed_ += Time::DeltaTime();
  if (elapsed_ < duration) return;
  // The overshoot carries into the next cycle: 1.25 s with a duration of 0.5 becomes 0.25. A
  // duration of 0 stops even a looping effect, as fmod by zero has no usable result.
  if (looping && duration > 0.0f)
    elapsed_ = std::fmod(elapsed_, duration);
  else
    playing_ = false;
}

void ParticleEffect::Reflect(content::TypeBuilder<ParticleEffect>& b) {
  b.Field("duration", &ParticleEffect::duration)
      .Field("looping", &ParticleEffect::looping)
      .Field("playOnAwake", &ParticleEffect::playOnAwake)
      .Field("emissionRate", &ParticleEffect::emissionRate)
      .Field("startColor", &ParticleEffect::startColor)
      .Field("startSize", &ParticleEffect::startSize)
      .Field("additive", &ParticleEffect::additive);
}

void RegisterEffectTypes() {
  content::TypeRegistry::Global().Register<ParticleEffect>("platform.ParticleEffect");
}

}  // namespace platform
