/*
 * Checks WAV files in both directions: samples written to disk and read back, damaged bytes that
 * the parser must refuse by name, and the audio output that writes a game's frames to a file. The
 * output tests drive a Mixer through EndFrame and look at the file or the error only after Close,
 * when the output is done with it.
 */
#include "platform/audio/WavFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace platform {
namespace {

// The directory carries the running test's name, so tests may use the same file name without
// meeting.
std::filesystem::path TempFile(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vantor-audio-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// A file that cannot be opened gives an empty vector, which the size checks then catch.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Samples are stored as 16-bit integers, so each may come back off by one step, 1/32767. The rate
// differs from the mixer's 44100, which shows that it is read from the file.
TEST(WavFileTest, WhatIsWrittenReadsBack) {
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
  const auto file = TempFile("a.wav");
  WriteWavFile(file, samples, 22050);
  const AudioClip clip = ReadWavFile(file, "audio/a.wav");
  EXPECT_EQ(clip.sampleRate, 22050);
  ASSERT_EQ(clip.samples.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_NEAR(clip.samples[i], samples[i], 1.0f / 32767);
}

TEST(WavFileTest, BadFilesAreNamedWithTheirFault) {
  std::vector<std::uint8_t> good;
  {
    const auto file = TempFile("good.wav");
    WriteWavFile(file, std::vector<float>(10, 0.1f), 44100);
    good = Bytes(file);
  }
  struct Case {
    const char* name;
    std::size_t offset;  // byte changed
    std::uint8_t value;
    std::size_t keep;  // bytes kept (0: all)
    const char* message;
  };
  // The good file is a 44-byte header and 20 bytes of samples. Byte 20 holds the format and byte
  // 34 the bits per sample. The last two rows write the 'R' that is already there and only cut the
  // file: 50 bytes keep 6 of the 20 sample bytes, 36 end just before the 'data' chunk.
  const Case cases[] = {
      {"not riff", 0, 'X', 0, "x.wav: not a WAV file"},
      {"not pcm", 20, 3, 0, "x.wav: 'fmt ' chunk: format 3 is not PCM"},
      {"8 bits", 34, 8, 0, "x.wav: 'fmt ' chunk: 8 bits per sample, expected 16"},
      {"truncated data", 0, 'R', 50, "x.wav: chunk 'data' runs past the end of the file"},
      {"no data", 0, 'R', 36, "x.wav: no 'data' chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    if (c.keep != 0) bytes.resize(c.keep);
    try {
      ParseWav(bytes, "x.wav");
      ADD_FAILURE() << "accepted";
    } catch (const WavFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(WavFileTest, TheFrameOutputWritesOneFramesWorthPerFrameTheSameEveryRun) {
  auto run = [](const std::filesystem::path& file) {
    Mixer mixer;
    auto clip = std::make_shared<AudioClip>();
    for (int i = 0; i < 30000; ++i)
      clip->samples.push_back(0.3f * static_cast<float>(std::sin(i * 0.05)));
    auto output = MakeWavAudioOutput(file);
    for (int frame = 0; frame < 60; ++frame) {
      // Six overlapping plays at rising pitch give the two runs something to differ in if the
      // mixing depended on anything but the calls made.
      if (frame % 10 == 0) mixer.Play(clip, AudioChannel::Effects, 1.0f, 1.0f + frame / 60.0f);
      output->EndFrame(mixer, 1.0 / 60.0);
    }
    output->Close();
    return Bytes(file);
  };
  const auto first = run(TempFile("first.wav"));
  const auto second = run(TempFile("second.wav"));
  EXPECT_EQ(first.size(), 44u + 44100u * 2u) << "a second of frames is a second of sound";
  EXPECT_EQ(first, second);
  const AudioClip back = ParseWav(first, "first.wav");
  EXPECT_EQ(back.samples.size(), 44100u);
}

TEST(WavFileTest, AFileThatStopsTakingSamplesMidRunSaysWhyOnceClosed) {
  // The file may grow to 32 KiB (a disk that fills a third of a second in); past it a write fails
  // as on a full disk. The limit is this test's process alone.
  std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 32 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Mixer mixer;
  auto output = MakeWavAudioOutput(TempFile("filling.wav"));
  // Two seconds of silence are 176400 bytes, far past the limit, and EndFrame must go on returning
  // normally after the write has failed.
  for (int frame = 0; frame < 120; ++frame)
    output->EndFrame(mixer, 1.0 / 60.0);
  output->Close();
  // Put back before the checks: a failing ASSERT leaves the test at once, and later tests in this
  // process would keep the small limit.
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(output->error().has_value()) << "the failed write is remembered";
  EXPECT_FALSE(output->error()->empty());

  // A file that took every sample has nothing to say.
  auto whole = MakeWavAudioOutput(TempFile("whole.wav"));
  for (int frame = 0; frame < 20; ++frame)
    whole->EndFrame(mixer, 1.0 / 60.0);
  whole->Close();
  EXPECT_FALSE(whole->error().has_value());
}

}  // namespace
}  // namespace platform
