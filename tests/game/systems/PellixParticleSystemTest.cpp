/*
 * Checks the life cycle of pooled particle effects, from set-up through play to return. Creating
 * the system subscribes it to the main scene load, which makes the configured number of effects
 * per type; these join their queues only after their delay has passed. Playing takes an effect
 * from the queue, or makes one if it is empty, and the effect goes back after its delay or when
 * the level is torn down. Tests steer this through engine frames, which last 0.25 s except in
 * SixtyHzWorld, and through global scene and level events. The system must therefore exist before
 * the load event is raised.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commons/init/Errors.h"
#include "game/systems/HapticSystemSettings.h"
#include "game/systems/PellixParticleSystem.h"
#include "platform/content/ContentError.h"
#include "platform/time/Time.h"
#include "tests/game/systems/SystemsWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using Commons::Init::Scenes;
using Commons::Levels::LevelEvents;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

class ParticleSystemTest : public SystemsWorld {
 protected:
  // Builds the system from the standard settings and lets the main scene arrive.
  std::unique_ptr<PellixParticleSystem> SetUpAfterMainSceneLoad() {
    // Create comes first because it subscribes to the event raised below; a later system would
    // miss it and make no effects.
    auto system = PellixParticleSystem::Create(Settings<ParticleSystemSettings>("Particles"));
    // With the level scene active, effects start out there, which lets tests see that set-up moves
    // them to the main scene.
    engine.sceneManager().SetActiveScene(level);
    Scenes::OnMainSceneLoaded.Raise();
    return system;
  }
  // Lets every set-up effect return to its queue (the longest delay is 2 s, 8 frames).
  std::unique_ptr<PellixParticleSystem> SetUpWithFullQueues() {
    auto system = SetUpAfterMainSceneLoad();
    // 8 frames of 0.25 s make 2 s, which covers the rocket delay of 2 s and the explosion delay of
    // 1 s.
    engine.RunFrames(8);
    EXPECT_EQ(pool->QueuedCount(kRocketHit), 3u);
    EXPECT_EQ(pool->QueuedCount(kTntExplosion), 1u);
    return system;
  }
};

TEST_F(ParticleSystemTest, SettingsAreReadFromContentInArrayOrder) {
  auto settings = Settings<ParticleSystemSettings>("Particles");
  ASSERT_EQ(settings->Particles().size(), 2u);
  const ParticleSettings& hit = settings->Particles()[0];
  EXPECT_EQ(hit.ParticleKey(), kRocketHit);
  EXPECT_EQ(hit.ParticleType(), ParticleType::RocketHitObstacle);
  EXPECT_FLOAT_EQ(hit.PoolDelay(), 2.0f);
  EXPECT_EQ(hit.PoolCount(), 3);
  EXPECT_EQ(settings->Particles()[1].ParticleType(), ParticleType::TNTExplosion);

  auto system = PellixParticleSystem::Create(settings);
  EXPECT_EQ(system->Settings(), settings);
  // The map is ready straight after Create, before any main scene load has built the pools.
  EXPECT_THAT(system->ParticleKeys(), ElementsAre(Pair(ParticleType::RocketHitObstacle, kRocketHit),
                                                  Pair(ParticleType::TNTExplosion, kTntExplosion)));
}

TEST_F(ParticleSystemTest, CreateNeedsParticleSystemSettings) {
  std::shared_ptr<Commons::Init::ISystemParameters> haptics =
      Settings<HapticSystemSettings>("Haptics");
  EXPECT_THROW(PellixParticleSystem::Create(haptics), Commons::InvalidCastError);
  EXPECT_THROW(PellixParticleSystem::Create(nullptr), Commons::ArgumentNullError);
  // A failed Create must not leave a subscription behind, since a later load event would then call
  // into a system that does not exist.
  EXPECT_FALSE(Scenes::OnMainSceneLoaded.HasSubscribers());
}

TEST_F(ParticleSystemTest, TypeListedTwiceIsADuplicateKeyError) {
  try {
    PellixParticleSystem::Create(Settings<ParticleSystemSettings>("ParticlesDuplicate"));
    ADD_FAILURE() << "no error";
  } catch (const Commons::DuplicateKeyError& e) {
    // The index counts from zero and names the repeated entry, not the first one with that type:
    // the third entry is the one refused.
    EXPECT_EQ(e.ParamName(), "particles[2]");
    EXPECT_THAT(e.what(), HasSubstr("RocketHitObstacle"));
  }
}

TEST_F(ParticleSystemTest, MainSceneLoadMakesPoolCountStoppedEffectsPerEntryInTheMainScene) {
  auto system = SetUpAfterMainSceneLoad();
  const auto hits = Particles(kRocketHit);
  const auto explosions = Particles(kTntExplosion);
  ASSERT_EQ(hits.size(), 3u);
  ASSERT_EQ(explosions.size(), 1u);
  for (PoolableParticle* p : hits) {
    EXPECT_TRUE(p->gameObject().activeSelf());
    EXPECT_FALSE(p->Effect()->IsPlaying());
    EXPECT_EQ(&p->gameObject().scene(), &main) << "made in the active level scene, then moved";
    EXPECT_FLOAT_EQ(p->PoolDelay(), 2.0f);
    EXPECT_FLOAT_EQ(p->TimeElapsedSincePlayed(), 0.0f);
  }
  EXPECT_FLOAT_EQ(explosions[0]->PoolDelay(), 1.0f);
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 0u) << "set-up effects are not queued at once";
  // One subscription per effect: 3 hits + 1 explosion = 4.
  EXPECT_EQ(LevelEvents::OnLevelDestroying.SubscriberCount(), 4u);

  // Destroying the system removes its subscription to the global event, which outlives it.
  system.reset();
  EXPECT_FALSE(Scenes::OnMainSceneLoaded.HasSubscribers());
}

TEST_F(ParticleSystemTest, SetUpEffectsReturnToTheirQueuesOnceTheirDelayHasPassed) {
  auto system = SetUpAfterMainSceneLoad();
  // 3 frames are 0.75 s, short of the 1 s delay; the fourth reaches it.
  engine.RunFrames(3);
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 0u);
  engine.RunFrame();  // 1 s
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 1u);
  EXPECT_FALSE(Particles(kTntExplosion)[0]->gameObject().activeSelf());
  // 7 frames in all are 1.75 s, so the rocket effects are still out until the next one.
  engine.RunFrames(3);
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 0u);
  engine.RunFrame();  // 2 s
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 3u);
}

TEST_F(ParticleSystemTest, PlayRightAfterMainSceneLoadMakesAFourthEffectOnDemand) {
  auto system = SetUpAfterMainSceneLoad();
  const glm::vec3 where{4.0f, 1.0f, 9.0f};
  // The set-up effects are still waiting out their delay, so the queue is empty and a new effect
  // has to be made.
  system->PlayParticle(where, ParticleType::RocketHitObstacle);

  ASSERT_EQ(Particles(kRocketHit).size(), 4u);
  PoolableParticle* extra = ParticleAt(kRocketHit, where);
  ASSERT_NE(extra, nullptr);
  EXPECT_TRUE(extra->Effect()->IsPlaying());
  EXPECT_EQ(&extra->gameObject().scene(), &level) << "made in the active scene";
  // Set up like the pool's own: it shows for its entry's delay and follows level teardown.
  EXPECT_FLOAT_EQ(extra->PoolDelay(), 2.0f);
  // The four set-up effects plus this one.
  EXPECT_EQ(LevelEvents::OnLevelDestroying.SubscriberCount(), 5u);
  engine.RunFrames(7);
  EXPECT_TRUE(extra->gameObject().activeSelf());
  engine.RunFrame();  // 2 s
  EXPECT_FALSE(extra->gameObject().activeSelf());
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 4u);
  // Made in the level scene, but returning to the pool moves it to the main scene, so it is not
  // lost when the level scene goes away.
  EXPECT_EQ(&extra->gameObject().scene(), &main);
}

// A four-barrel chain or a quick volley: more effects of one type in a frame than its queue
// holds. Every one of them is seen for the whole delay.
TEST_F(ParticleSystemTest, ABurstLargerThanThePoolShowsEveryEffectForItsDelay) {
  auto system = SetUpWithFullQueues();
  std::vector<PoolableParticle*> played;
  // Each effect gets its own position because ParticleAt finds it by place.
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 where{0.0f, 0.0f, 30.0f + float(i)};
    system->PlayParticle(where, ParticleType::RocketHitObstacle);
    played.push_back(ParticleAt(kRocketHit, where));
    ASSERT_NE(played.back(), nullptr);
  }
  // The queue held 3, so the fourth and fifth plays each made one. Effects still showing are not
  // taken back early to serve a new play.
  ASSERT_EQ(Particles(kRocketHit).size(), 5u) << "two made on demand";
  // Frames 1 to 7 reach 1.75 s, so all five must still be showing; the eighth completes the 2 s.
  for (int frame = 1; frame <= 7; ++frame) {
    engine.RunFrame();
    for (PoolableParticle* p : played) {
      EXPECT_TRUE(p->gameObject().activeSelf()) << "frame " << frame;
      EXPECT_TRUE(p->Effect()->IsPlaying()) << "frame " << frame;
    }
  }
  engine.RunFrame();
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 5u);

  // From then on the extra effects are ordinary members of the pool.
  for (int i = 0; i < 5; ++i)
    system->PlayParticle({1.0f, 0.0f, float(i)}, ParticleType::RocketHitObstacle);
  // Five plays empty the queue of five exactly, so no sixth effect is made.
  EXPECT_EQ(Particles(kRocketHit).size(), 5u);
  // No frames have run since the plays, so this return comes from the teardown event and not from
  // the delay.
  LevelEvents::TriggerLevelDestroying(0);
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 5u) << "level teardown returns the extra ones too";
}

TEST_F(ParticleSystemTest, PlayedEffectReturnsAtTheFirstFrameTwoSecondsLaterEvenWhileEmitting) {
  auto system = SetUpWithFullQueues();
  const glm::vec3 where{1.0f, 2.0f, 3.0f};
  system->PlayParticle(where, ParticleType::RocketHitObstacle);
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 2u) << "no new effect while the queue has one";
  EXPECT_EQ(Particles(kRocketHit).size(), 3u);
  PoolableParticle* played = ParticleAt(kRocketHit, where);
  ASSERT_NE(played, nullptr);
  EXPECT_TRUE(played->gameObject().activeSelf());
  EXPECT_TRUE(played->Effect()->IsPlaying());

  engine.RunFrames(7);
  EXPECT_TRUE(played->gameObject().activeSelf());
  // 7 frames x 0.25 s = 1.75 s.
  EXPECT_FLOAT_EQ(played->TimeElapsedSincePlayed(), 1.75f);
  engine.RunFrame();
  EXPECT_FALSE(played->gameObject().activeSelf());
  // Returning switches the object off without stopping its effect; the delay alone decides when it
  // goes back, not the end of the emission.
  EXPECT_TRUE(played->Effect()->IsPlaying()) << "its 5 s effect is still emitting";
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 3u);
  // The timer is cleared on return, so the next play gets the full delay.
  EXPECT_FLOAT_EQ(played->TimeElapsedSincePlayed(), 0.0f);
}

TEST_F(ParticleSystemTest, PausedGameKeepsPlayedEffectsOutOfThePool) {
  auto system = SetUpWithFullQueues();
  system->PlayParticle({1.0f, 0.0f, 0.0f}, ParticleType::TNTExplosion);
  platform::Time::SetTimeScale(0.0f);
  // 20 frames would be 5 s at normal speed, five times the explosion's delay. At time scale 0 the
  // effect's timer does not advance.
  engine.RunFrames(20);
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 0u);
  platform::Time::SetTimeScale(1.0f);
  // The whole 1 s delay is still to run after the pause, which takes 4 frames.
  engine.RunFrames(4);
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 1u);
}

TEST_F(ParticleSystemTest, LevelTeardownReturnsEveryActiveEffectOnceWithItsTimerRestarted) {
  auto system = SetUpWithFullQueues();
  const glm::vec3 a{1.0f, 0.0f, 0.0f};
  const glm::vec3 b{2.0f, 0.0f, 0.0f};
  system->PlayParticle(a, ParticleType::RocketHitObstacle);
  system->PlayParticle(b, ParticleType::RocketHitObstacle);
  // 0.75 s, so that both timers hold something for the teardown to clear.
  engine.RunFrames(3);
  PoolableParticle* first = ParticleAt(kRocketHit, a);
  PoolableParticle* second = ParticleAt(kRocketHit, b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(first->TimeElapsedSincePlayed(), 0.75f);
  // Two of the three are out. The one left behind also hears the teardown event and must ignore
  // it, or the queue would grow to 4.
  ASSERT_EQ(pool->QueuedCount(kRocketHit), 1u);

  LevelEvents::TriggerLevelDestroying(0);
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 3u) << "the queued one is not queued again";
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 1u);
  for (PoolableParticle* p : {first, second}) {
    EXPECT_FALSE(p->gameObject().activeSelf());
    // A timer left at 0.75 s would make the next play of this effect end after only 1.25 s.
    EXPECT_FLOAT_EQ(p->TimeElapsedSincePlayed(), 0.0f);
    EXPECT_EQ(&p->gameObject().scene(), &main);
  }

  // Three plays use up the queue and must not need a fourth effect.
  for (int i = 0; i < 3; ++i)
    system->PlayParticle({0.0f, 5.0f, float(i)}, ParticleType::RocketHitObstacle);
  EXPECT_EQ(Particles(kRocketHit).size(), 3u) << "three distinct effects were queued";
}

TEST_F(ParticleSystemTest, EffectsAreHandedOutInTheOrderTheyReturned) {
  auto system = SetUpWithFullQueues();
  std::vector<PoolableParticle*> played;
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 where{10.0f + i, 0.0f, 0.0f};
    system->PlayParticle(where, ParticleType::RocketHitObstacle);
    played.push_back(ParticleAt(kRocketHit, where));
    ASSERT_NE(played.back(), nullptr);
  }
  // Returned by hand in a mixed order, different from the order of play, so that first in, first
  // out can be told apart from a fixed order.
  for (int i : {2, 0, 1})
    played[i]->AddToPool();

  // The first one returned, index 2, must be the first handed out again, then 0, then 1.
  for (int i : {2, 0, 1}) {
    const glm::vec3 where{0.0f, 20.0f + i, 0.0f};
    system->PlayParticle(where, ParticleType::RocketHitObstacle);
    EXPECT_EQ(ParticleAt(kRocketHit, where), played[i]);
  }
}

TEST_F(ParticleSystemTest, PlayingAnUnlistedTypeIsKeyNotFound) {
  auto system = SetUpWithFullQueues();
  EXPECT_THAT([&] { system->PlayParticle({}, ParticleType::None); },
              ::testing::ThrowsMessage<Commons::KeyNotFoundError>(HasSubstr("None")));
  // The lookup fails before any queue is touched.
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 3u);
}

TEST_F(ParticleSystemTest, MissingTemplateStopsSetUpAtItsEntry) {
  auto system =
      PellixParticleSystem::Create(Settings<ParticleSystemSettings>("ParticlesMissingTemplate"));
  // Called directly and not through the load event, so the error can be caught at the call.
  EXPECT_THROW(system->SetupPools(), platform::content::ContentError);
  // Effects made before the failing entry stay in place: set-up stops there and does not undo
  // them.
  EXPECT_EQ(Particles(kRocketHit).size(), 2u);
  EXPECT_TRUE(Particles(kTntExplosion).empty());
}

TEST_F(ParticleSystemTest, DestroyedEffectStopsFollowingLevelTeardown) {
  auto system = SetUpAfterMainSceneLoad();
  engine.Destroy(Particles(kRocketHit)[0]->gameObject());
  engine.RunFrame();
  // Four subscriptions less the destroyed one. A subscription left behind would let the next event
  // call into a dead object.
  EXPECT_EQ(LevelEvents::OnLevelDestroying.SubscriberCount(), 3u);
  LevelEvents::TriggerLevelDestroying(0);
  // Only the two surviving rocket effects can return.
  EXPECT_EQ(pool->QueuedCount(kRocketHit), 2u);
  EXPECT_EQ(pool->QueuedCount(kTntExplosion), 1u);
}

// The engine's 1/60 s step, whose sums do not land on 2 exactly.
class SixtyHzWorld : public SystemsWorld {
 protected:
  SixtyHzWorld() : SystemsWorld(1.0 / 60.0) {}
};

TEST_F(SixtyHzWorld, PlayedEffectReturnsAtTheFirstFrameWithTwoSecondsOfSteps) {
  auto system = PellixParticleSystem::Create(Settings<ParticleSystemSettings>("Particles"));
  Scenes::OnMainSceneLoaded.Raise();
  // 130 / 60 is about 2.17 s, past the longest delay with some frames to spare for rounding.
  engine.RunFrames(130);
  ASSERT_EQ(pool->QueuedCount(kRocketHit), 3u);
  const glm::vec3 where{3.0f, 3.0f, 3.0f};
  system->PlayParticle(where, ParticleType::RocketHitObstacle);
  PoolableParticle* played = ParticleAt(kRocketHit, where);
  ASSERT_NE(played, nullptr);

  // Adds up the same float steps that the engine hands out, so that the rounding of the sum is
  // part of the comparison.
  float summed = 0.0f;
  int frames = 0;
  // The cap of 200 frames, over 3 s, ends the loop if the effect never returns; the check after it
  // then fails.
  while (played->gameObject().activeSelf() && frames < 200) {
    const float before = summed;
    engine.RunFrame();
    ++frames;
    summed += platform::Time::DeltaTime();
    if (!played->gameObject().activeSelf()) {
      // The frame that switched the effect off must be the one in which the sum crossed 2: below
      // it before the step, at or above it after.
      EXPECT_LT(before, 2.0f);
      EXPECT_GE(summed, 2.0f);
    }
  }
  EXPECT_FALSE(played->gameObject().activeSelf());
  // 120 steps of 1/60 s are 2 s on paper. If the float sum falls just short, one more frame is
  // needed, hence 121.
  EXPECT_GE(frames, 120);
  EXPECT_LE(frames, 121);
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
