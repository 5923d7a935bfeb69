#pragma once

#include <glm/glm.hpp>

#include "commons/pool/PoolableMono.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Ref.h"
#include "platform/effects/ParticleEffect.h"

namespace tarvo::Vantor::Gameplay {

// A pooled particle effect. Once handed out it returns itself to the pool after its pool delay
// of scaled frame time, or at the next level teardown, whichever comes first.
class PoolableParticle final : public Commons::Pool::PoolableMono {
 public:
  ~PoolableParticle() override;

  using PoolableMono::Initialize;
  // Set-up of an effect made for the pool: stores the delay (seconds of scaled frame time) and
  // starts following level teardown.
  void Initialize(float poolDelay);
  // Moves the object to a world position and plays the effect from its start.
  void PlayAtPosition(const glm::vec3& position);
  void StopPS();
  // Back into the pool's queue, into the main scene, timer restarted.
  void AddToPool();
  // Level-destroying handler: an effect in use goes back to the pool.
  void OnLevelDestroying(int level);
  // Activates the object and stops the effect, so every hand-out starts stopped.
  void PrepareForUse() override;

  // Whether Initialize(poolDelay) has run: false for an effect the pool has only just made.
  bool IsSetUp() const { return setUp; }
  float PoolDelay() const { return poolDelay; }
  // Seconds of scaled frame time since it was last played or returned.
  float TimeElapsedSincePlayed() const { return timeElapsedSincePlayed; }
  platform::ParticleEffect* Effect() const { return ps.Get(); }

  static void Reflect(platform::content::TypeBuilder<PoolableParticle>& b);

 protected:
  void Update() override;

 private:
  platform::ParticleEffect& Ps() const;

  platform::Ref<platform::ParticleEffect> ps;
  float poolDelay = 0.0f;
  float timeElapsedSincePlayed = 0.0f;
  bool setUp = false;
};

}  // namespace tarvo::Vantor::Gameplay
