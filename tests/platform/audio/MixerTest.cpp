/*
 * Checks a Mixer by listening to it: the tests play clips of one constant value, so an output
 * sample divided by 32767 shows directly which gains were at work. Time passes for the mixer only
 * through Mix and Skip, so a test lets a clip, ramp or fade run by asking for that many samples.
 * At 44100 samples a second, 4410 samples are a tenth of a second and 735 are one frame of 1/60 s.
 */
#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Leaves the clip's sample rate at its default. The tests count on that matching the mixer's rate,
// so that 1000 samples at pitch 1 last 1000 output samples.
std::shared_ptr<const AudioClip> Constant(float value, int samples) {
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(static_cast<std::size_t>(samples), value);
  return clip;
}

// Moves the mixer on by count samples; several tests drop the result and call it only to let time
// pass.
std::vector<std::int16_t> MixSamples(Mixer& mixer, int count) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  mixer.Mix(out.data(), count);
  return out;
}

struct GainCase {
  const char* name;
  float channelVolume;
  bool muted;
  float expected;  // of full scale, once the ramps have settled
};

TEST(MixerTest, ChannelVolumeAndMuteScaleWhatPlays) {
  const GainCase cases[] = {
      {"full", 1.0f, false, 0.5f},
      {"half volume", 0.5f, false, 0.25f},
      {"muted", 1.0f, true, 0.0f},
  };
  // Only the last of 2000 samples is compared, once the ramps are over: at half volume 0.5 * 0.5
  // gives 0.25.
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer;
    mixer.SetChannelVolume(AudioChannel::Effects, c.channelVolume);
    mixer.SetMuted(c.muted);
    mixer.Play(Constant(0.5f, 44100), AudioChannel::Effects);
    const auto out = MixSamples(mixer, 2000);
    EXPECT_NEAR(out.back() / 32767.0f, c.expected, 0.002f);
  }
}

// The clip plays at about 16383, so muting without a ramp would show as one step of that size.
// Steps under 100 need at least 165 samples to reach zero, well within the 1000 mixed here.
TEST(MixerTest, VolumeChangesRampInsteadOfJumping) {
  Mixer mixer;
  mixer.Play(Constant(0.5f, 44100), AudioChannel::Effects);
  MixSamples(mixer, 100);
  mixer.SetMuted(true);
  const auto out = MixSamples(mixer, 1000);
  int largestStep = 0;
  for (std::size_t i = 1; i < out.size(); ++i)
    largestStep = std::max(largestStep, std::abs(out[i] - out[i - 1]));
  EXPECT_LT(largestStep, 100) << "a switch must not click";
  EXPECT_EQ(out.back(), 0);
}

TEST(MixerTest, PitchChangesHowLongAClipPlays) {
  for (float pitch : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(pitch);
    Mixer mixer;
    const VoiceId voice = mixer.Play(Constant(0.5f, 1000), AudioChannel::Effects, 1.0f, pitch);
    // A clip of 1000 samples lasts 2000, 1000 or 500 output samples. Checking two samples before
    // and two after the end leaves room for rounding of the play position.
    const int expected = static_cast<int>(1000 / pitch);
    MixSamples(mixer, expected - 2);
    EXPECT_TRUE(mixer.IsPlaying(voice));
    MixSamples(mixer, 4);
    EXPECT_FALSE(mixer.IsPlaying(voice));
  }
}

TEST(MixerTest, ALoopPlaysUntilStoppedAndFadesOut) {
  Mixer mixer;
  const VoiceId voice =
      mixer.Play(Constant(0.5f, 100), AudioChannel::Music, 1.0f, 1.0f, /*loop=*/true);
  MixSamples(mixer, 10000);
  ASSERT_TRUE(mixer.IsPlaying(voice));
  mixer.Stop(voice, 0.1f);
  // The fade of 0.1 s takes 4410 samples, and ten more carry the output past its end. Sorted when
  // read backwards means never rising when read forwards.
  const auto out = MixSamples(mixer, 4410 + 10);
  EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend())) << "the fade only goes down";
  EXPECT_EQ(out.back(), 0);
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

// Eight voices at 0.5 add up to four times full scale, so a plain sum would overflow 16 bits.
TEST(MixerTest, ManySoundsAtOnceAreLimitedBelowFullScale) {
  Mixer mixer;
  for (int i = 0; i < 8; ++i)
    mixer.Play(Constant(0.5f, 4000), AudioChannel::Effects);
  const auto out = MixSamples(mixer, 2000);
  const int peak = *std::max_element(out.begin(), out.end());
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, static_cast<int>(0.9f * 32767)) << "the sum is loud, only bent";
}

// The music starts first and is thus older than the effect that must give way, so choosing by age
// alone would fail here. Nothing is mixed, so no clip ends by itself.
TEST(MixerTest, AFullMixerTakesTheOldestEffectAndNeverTheMusic) {
  Mixer mixer;
  const VoiceId music =
      mixer.Play(Constant(0.1f, 100), AudioChannel::Music, 1.0f, 1.0f, /*loop=*/true);
  const VoiceId oldest = mixer.Play(Constant(0.1f, 100000), AudioChannel::Effects);
  for (int i = 2; i < Mixer::kVoices; ++i)
    mixer.Play(Constant(0.1f, 100000), AudioChannel::Effects);
  ASSERT_EQ(mixer.PlayingVoices(), Mixer::kVoices);
  const VoiceId extra = mixer.Play(Constant(0.1f, 100000), AudioChannel::Interface);
  EXPECT_TRUE(mixer.IsPlaying(extra));
  EXPECT_FALSE(mixer.IsPlaying(oldest));
  EXPECT_TRUE(mixer.IsPlaying(music));
}

TEST(MixerTest, DuckingLowersOnlyTheMusicAndBringsItBack) {
  Mixer mixer;
  mixer.Play(Constant(0.4f, 100), AudioChannel::Music, 1.0f, 1.0f, true);
  MixSamples(mixer, 1000);
  // The attack ends at 0.05 s, the hold at 0.55 s and the release at 0.75 s. The first block ends
  // at 0.5 s with 0.4 * 0.25 = 0.1, the second at 1 s with the music back at 0.4.
  mixer.DuckMusic(0.25f, 0.05f, 0.5f, 0.2f);
  auto ducked = MixSamples(mixer, 22050);  // 0.5 s: past the attack, inside the hold
  EXPECT_NEAR(ducked.back() / 32767.0f, 0.1f, 0.002f);
  auto back = MixSamples(mixer, 22050);
  EXPECT_NEAR(back.back() / 32767.0f, 0.4f, 0.002f);
}

// What nobody hears is skipped, not mixed; it must end and fade as the mixed sound would.
TEST(MixerTest, SkippingKeepsTimeWithMixing) {
  auto clip = Constant(0.5f, 3000);
  auto loop = Constant(0.2f, 700);
  auto run = [&](bool mix) {
    Mixer mixer;
    // At pitch 1.5 the 3000 samples last 2000, so this voice ends inside the third frame of 735.
    const VoiceId once = mixer.Play(clip, AudioChannel::Effects, 1.0f, 1.5f);
    const VoiceId music = mixer.Play(loop, AudioChannel::Music, 1.0f, 1.0f, true);
    std::vector<std::int16_t> out(735);
    std::vector<bool> playing;
    for (int frame = 0; frame < 8; ++frame) {
      // The fade of 0.02 s is 882 samples, longer than one frame, so it must carry over from one
      // call to the next.
      if (frame == 3) mixer.Stop(music, 0.02f);
      mix ? mixer.Mix(out.data(), 735) : mixer.Skip(735);
      playing.push_back(mixer.IsPlaying(once));
      playing.push_back(mixer.IsPlaying(music));
    }
    return playing;
  };
  EXPECT_EQ(run(false), run(true));
}

TEST(MixerTest, APausedMixerIsSilentAndCarriesOnWhereItStopped) {
  Mixer mixer;
  const VoiceId voice = mixer.Play(Constant(0.5f, 1000), AudioChannel::Effects);
  MixSamples(mixer, 600);
  mixer.SetPaused(true);
  const auto paused = MixSamples(mixer, 5000);
  EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](std::int16_t s) { return s == 0; }));
  mixer.Skip(5000);
  EXPECT_TRUE(mixer.IsPlaying(voice)) << "nothing moved on while paused";
  mixer.SetPaused(false);
  EXPECT_NEAR(MixSamples(mixer, 300).back() / 32767.0f, 0.5f, 0.002f);
  MixSamples(mixer, 101);
  EXPECT_FALSE(mixer.IsPlaying(voice)) << "the clip's last 400 samples played after resuming";
}

// No Mix call follows StopClip, so the voices must be freed by the call itself and not when the
// next block is mixed.
TEST(MixerTest, StoppingAClipFreesItsVoicesAtOnce) {
  Mixer mixer;
  auto clip = Constant(0.3f, 1000);
  mixer.Play(clip, AudioChannel::Effects);
  mixer.Play(clip, AudioChannel::Effects);
  mixer.StopClip(clip.get());
  EXPECT_EQ(mixer.PlayingVoices(), 0);
  EXPECT_EQ(clip.use_count(), 1) << "the mixer keeps no hold on a released clip";
}

}  // namespace
}  // namespace platform
