/*
 * Checks the play state and elapsed time of a ParticleEffect as engine frames advance it. The
 * fixture gives the engine a clock that moves a quarter second per frame, so a one-second effect
 * lasts four frames and the expected times are exact. The last test builds an effect from a
 * content fixture instead and checks the loaded fields.
 */
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

namespace platform {
namespace {

// Quarter-second frames, so sums of steps are exact.
class QuarterClock final : public Clock {
 public:
  // Counts first and reports after, so the first frame begins at 0.25, not 0.
  double BeginFrame() override {
    ++frames_;
    return Now();
  }
  double Now() const override { return static_cast<double>(frames_) * 0.25; }
  bool IsVirtual() const override { return true; }

 private:
  std::int64_t frames_ = 0;
};

class ParticleEffectTest : public ::testing::Test {
 protected:
  ParticleEffectTest() { RegisterEffectTypes(); }

  ParticleEffect& MakeEffect(float duration, bool looping) {
    auto& effect = engine.CreateGameObject("Effect", &scene).AddComponent<ParticleEffect>();
    effect.duration = duration;
    effect.looping = looping;
    return effect;
  }

  // Must come before scene, whose initialiser already uses the engine.
  Engine engine{std::make_unique<QuarterClock>()};
  Scene& scene = engine.sceneManager().CreateScene("Test");
};

TEST_F(ParticleEffectTest, PlayAndStopSetThePlayState) {
  auto& effect = MakeEffect(1.0f, false);
  EXPECT_FALSE(effect.IsPlaying()) << "nothing plays unless asked";
  effect.Play();
  EXPECT_TRUE(effect.IsPlaying());
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.0f);
  effect.Stop();
  EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, NonLoopingEffectStopsAtTheFirstFrameItsDurationHasPassed) {
  auto& effect = MakeEffect(1.0f, false);
  effect.Play();
  engine.RunFrames(3);
  EXPECT_TRUE(effect.IsPlaying());
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.75f);
  // The fourth frame brings the time to exactly 1.0, and reaching the duration is enough to stop.
  engine.RunFrame();
  EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, LoopingEffectKeepsPlayingAndWrapsItsCycle) {
  auto& effect = MakeEffect(1.0f, true);
  effect.Play();
  engine.RunFrames(5);
  EXPECT_TRUE(effect.IsPlaying());
  // Five frames make 1.25 s; the wrap takes off one full cycle of 1.0 and keeps the rest.
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.25f);
}

TEST_F(ParticleEffectTest, PlayOnAPlayingEffectDoesNotRestartIt) {
  auto& effect = MakeEffect(1.0f, false);
  effect.Play();
  engine.RunFrames(2);
  effect.Play();
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.5f);
  // Two more frames complete the second. Had the repeated Play restarted the effect, it would
  // still be playing at 0.5.
  engine.RunFrames(2);
  EXPECT_FALSE(effect.IsPlaying());
  effect.Play();
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.0f) << "a stopped effect plays from its start";
}

TEST_F(ParticleEffectTest, TimeStandsStillWhilePausedOrInactive) {
  auto& effect = MakeEffect(1.0f, false);
  effect.Play();
  // Frames still run at scale 0, but they add no game time.
  Time::SetTimeScale(0.0f);
  engine.RunFrames(10);
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.0f);
  Time::SetTimeScale(1.0f);
  effect.gameObject().SetActive(false);
  engine.RunFrames(10);
  EXPECT_TRUE(effect.IsPlaying());
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.0f);
  // The ten inactive frames are not caught up: one more frame gives 0.25, not 2.75.
  effect.gameObject().SetActive(true);
  engine.RunFrame();
  EXPECT_FLOAT_EQ(effect.ElapsedTime(), 0.25f);
}

TEST_F(ParticleEffectTest, DesignerFieldsLoadFromContentAndPlayOnAwakeStartsIt) {
  engine.AddModule<content::Resources>(
      engine, std::string(VANTOR_SOURCE_DIR) + "/tests/platform/effects/fixtures");
  auto& go = content::Resources::Get().Instantiate("Spark");
  auto* effect = go.GetComponent<ParticleEffect>();
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->duration, 0.75f);
  EXPECT_TRUE(effect->looping);
  EXPECT_FLOAT_EQ(effect->emissionRate, 25.0f);
  EXPECT_EQ(effect->startColor, glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_FLOAT_EQ(effect->startSize, 0.5f);
  // No Play call and no frame came before this, so the effect was already started inside
  // Instantiate.
  EXPECT_TRUE(effect->IsPlaying());
}

}  // namespace
}  // namespace platform
