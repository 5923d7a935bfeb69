/*
 * Runs one effect's trip out of the pool and back. Initialize sets the delay and follows level
 * teardown, PlayAtPosition starts the effect and zeroes the timer, and Update adds frame time
 * until the delay is reached. The timer and the teardown handler both end in AddToPool, which
 * queues the object, moves it to the main scene and zeroes the timer for its next use.
 */
#include "game/systems/PoolableParticle.h"

#include <stdexcept>

#include "commons/levels/LevelEvents.h"
#include "commons/pool/Pool.h"
#include "game/systems/MainScene.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"

namespace tarvo::Vantor::Gameplay {

using Commons::Levels::LevelEvents;

PoolableParticle::~PoolableParticle() {
  LevelEvents::OnLevelDestroying.Unsubscribe(this, &PoolableParticle::OnLevelDestroying);
}

void PoolableParticle::Initialize(float delay) {
  poolDelay = delay;
  setUp = true;
  // Set-up can meet the same effect again on a later main-scene load; follow teardown once.
  LevelEvents::OnLevelDestroying.Unsubscribe(this, &PoolableParticle::OnLevelDestroying);
  LevelEvents::OnLevelDestroying.Subscribe(this, &PoolableParticle::OnLevelDestroying);
}

void PoolableParticle::PlayAtPosition(const glm::vec3& position) {
  SetPosition(position);
  Ps().Play();
  // Time counted since the hand-out is dropped here, so the effect gets its full delay from the
  // moment it plays.
  timeElapsedSincePlayed = 0.0f;
}

void PoolableParticle::StopPS() {
  Ps().Stop();
}

platform::ParticleEffect& PoolableParticle::Ps() const {
  platform::ParticleEffect* effect = ps.Get();
  if (effect == nullptr)
    throw std::logic_error("particle '" + Key() + "' has no particle effect in its 'ps' field");
  return *effect;
}

void PoolableParticle::AddToPool() {
  Commons::Pool::Pool* pool = Commons::Pool::Pool::Instance();
  if (pool == nullptr)
    throw std::logic_error("particle '" + Key() + "' cannot return: no Pool in the loaded scenes");
  pool->AddToPool(*this);
  MoveToMainScene(gameObject());
  timeElapsedSincePlayed = 0.0f;
}

void PoolableParticle::OnLevelDestroying(int /*level*/) {
  // An inactive object is taken to be in the queue already, so it is not added again.
  if (gameObject().activeSelf()) AddToPool();
}

void PoolableParticle::PrepareForUse() {
  PoolableMono::PrepareForUse();
  StopPS();
}

void PoolableParticle::Update() {
  timeElapsedSincePlayed += platform::Time::DeltaTime();
  // With a delay of 1.0 and frames of 0.25 s, the fourth Update returns it; a delay of 0 returns
  // it in the first.
  if (timeElapsedSincePlayed >= poolDelay) AddToPool();
}

void PoolableParticle::Reflect(platform::content::TypeBuilder<PoolableParticle>& b) {
  b.Base<Commons::Pool::PoolableMono>().NonPublic("ps", &PoolableParticle::ps);
}

}  // namespace tarvo::Vantor::Gameplay
