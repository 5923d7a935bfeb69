#pragma once

#include <glm/glm.hpp>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform {

// A particle emitter on a scene object. It keeps its play state and the time it has played;
// drawing belongs to the renderer, which reads the designer fields below.
class ParticleEffect : public Component {
 public:
  // Starts emitting from the beginning; a playing effect keeps playing.
  void Play();
  // Stops emitting at once.
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Seconds of scaled time into the current cycle, while it plays.
  float ElapsedTime() const { return elapsed_; }

  // Seconds of scaled time one cycle lasts; a non-looping effect stops after one cycle.
  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = false;
  // Particles per second.
  float emissionRate = 10.0f;
  glm::vec4 startColor{1.0f};
  // World units.
  float startSize = 1.0f;
  // Glows add their light to what is behind them (sparks, flashes); off, the effect is drawn as
  // soft discs of its colour over it, so fire stays orange on a bright road.
  bool additive = true;

  static void Reflect(content::TypeBuilder<ParticleEffect>& b);

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool playing_ = false;
  float elapsed_ = 0.0f;
};

// Registers the effect components with the global type registry.
void RegisterEffectTypes();

}  // namespace platform
