#include "platform/audio/SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/log/Log.h"

namespace platform {
namespace {

// A machine without a sound card (a server, CI): the game plays on without sound, says so once,
// and the mixer still runs a frame's worth each frame, so sounds end when they would.
TEST(SdlAudioOutputTest, WithoutADeviceTheGamePlaysOnSilentlyWithOneLogLine) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  log::Capture capture;
  std::unique_ptr<AudioOutput> output = OpenSdlAudioOutput();
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].level, log::Level::Info);
  EXPECT_EQ(capture.Entries()[0].message,
            "No audio device (Audio target 'no-such-driver' not available): playing without sound");

  Mixer mixer;
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(1000, 0.5f);
  const VoiceId voice = mixer.Play(clip, AudioChannel::Effects);
  output->EndFrame(mixer, 1.0 / 60.0);
  EXPECT_EQ(mixer.samplesMixed(), kMixerSampleRate / 60);
  output->EndFrame(mixer, 1.0 / 60.0);
  EXPECT_FALSE(mixer.IsPlaying(voice)) << "a 1000-sample clip is over after two frames";
  output->Close();
  EXPECT_EQ(capture.Entries().size(), 1u);
}

}  // namespace
}  // namespace platform
