// The game's sound as a listener meets it: headless runs of the shipped content written with
// --audio-out, read back and measured against the trace.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/WavFile.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/Nrbf.h"
#include "tests/apps/vantor/HeadlessRun.h"

namespace vantor::testing {
namespace {

// Samples of one 1/60 s frame at the mixer's rate.
constexpr int kFrame = platform::kMixerSampleRate / 60;

class AudioRun : public HeadlessRun {
 protected:
  // Each run on a data directory of its own, so each starts from the same save.
  RunResult Play(int levels, const fs::path& wav) {
    const fs::path data = dir / ("data-" + wav.stem().string());
    fs::create_directories(data);
    return Vantor("--headless --content " + std::string(VANTOR_ASSETS) + " --trace " +
                      (dir / "trace.jsonl").string() + " --audio-out " + wav.string() +
                      " --autoplay --levels " + std::to_string(levels),
                  data);
  }
  static platform::AudioClip Read(const fs::path& wav) {
    return platform::ReadWavFile(wav, wav.string());
  }
  // RMS of the frames [first, last) of the game (frame 1 is the first).
  static double Rms(const platform::AudioClip& clip, long long first, long long last) {
    const auto begin = static_cast<std::size_t>(std::max(0LL, (first - 1) * kFrame));
    const auto end = std::min(clip.samples.size(), static_cast<std::size_t>((last - 1) * kFrame));
    if (end <= begin) return 0.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
      sum += static_cast<double>(clip.samples[i]) * clip.samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
  }
  static std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(AudioRun, EachCollectLaunchAndExplosionIsHeardAtOnceOverMusicThatNeverStops) {
  const fs::path wav = dir / "run.wav";
  const RunResult run = Play(4, wav);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const platform::AudioClip sound = Read(wav);
  long long lastFrame = 0, musicFrom = 0;
  std::map<std::string, int> heard;
  for (const auto& line : run.trace) {
    const long long frame = line["frame"];
    lastFrame = frame;
    const std::string event = line["event"];
    if (event == "soundPlayed" && line["channel"] == "Music" && musicFrom == 0) musicFrom = frame;
    if (event != "rocketCollected" && event != "rocketLaunched" && event != "explosion") continue;
    // The sound of the event against the 4 frames before it.
    const double before = Rms(sound, frame - 4, frame);
    const double after = Rms(sound, frame, frame + 4);
    EXPECT_GT(after, before * 1.05) << event << " at frame " << frame;
    ++heard[event];
  }
  EXPECT_GT(heard["rocketCollected"], 20);
  EXPECT_GT(heard["rocketLaunched"], 10);
  EXPECT_GT(heard["explosion"], 0);
  ASSERT_GT(musicFrom, 0) << "no music played";
  EXPECT_EQ(static_cast<long long>(sound.samples.size()), lastFrame * kFrame)
      << "the file holds one frame's worth of sound per frame";
  // Between the events, the music: every half second from its start is heard, ducked or not.
  for (long long f = musicFrom + 30; f + 30 < lastFrame; f += 30)
    EXPECT_GT(Rms(sound, f, f + 30), 0.005) << "silence at frame " << f;
}

TEST_F(AudioRun, TheSameCommandWritesTheSameSoundAndSoundSwitchedOffWritesSilence) {
  ASSERT_EQ(Play(2, dir / "first.wav").exitCode, 0);
  ASSERT_EQ(Play(2, dir / "second.wav").exitCode, 0);
  const auto first = Bytes(dir / "first.wav");
  EXPECT_GT(first.size(), 44u + 30u * 44100u * 2u);
  EXPECT_TRUE(first == Bytes(dir / "second.wav")) << "two runs of one command differ";

  // The player switched the sound off in an earlier session: the switch is in the save.
  fs::create_directories(dir / "data-quiet");
  platform::io::WriteFileAtomically(dir / "data-quiet" / "playerData.dat",
                                    platform::io::EncodeSaveMap({{2, 0}}));
  const RunResult quiet = Play(2, dir / "quiet.wav");
  ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
  const platform::AudioClip silent = Read(dir / "quiet.wav");
  EXPECT_EQ(silent.samples.size() * 2 + 44, first.size()) << "the same run, only silent";
  EXPECT_TRUE(
      std::all_of(silent.samples.begin(), silent.samples.end(), [](float s) { return s == 0.0f; }));
  for (const auto& line : quiet.trace)
    EXPECT_NE(line["event"], "soundPlayed") << line.dump();
}

TEST_F(AudioRun, ASoundFileThatCannotBeWrittenStopsTheRunBeforeAnythingLoads) {
  for (const fs::path& wav : {dir / "no-such-folder" / "run.wav", dir, fs::path("/dev/full")}) {
    const RunResult run = Play(1, wav);
    EXPECT_EQ(run.exitCode, 2) << wav;
    EXPECT_NE(run.output.find("Stopping: no sound can be written: "), std::string::npos)
        << run.output;
    EXPECT_TRUE(run.trace.empty()) << "nothing ran";
  }
}

}  // namespace
}  // namespace vantor::testing
