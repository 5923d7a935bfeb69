// Mixing one frame of sound (1/60 s, 735 samples) with the level's music and eight effects
// playing, as in a busy moment of a level, against the music alone, measured in the same run and
// reported as a ratio; each case also reports how many such frames fit in one frame's time
// ("budget/mix") and the heap allocations per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/WavFile.h"
#include "tests/support/AllocationCounter.h"

namespace {

using platform::AudioChannel;
using platform::AudioClip;

constexpr int kFrameSamples = platform::kMixerSampleRate / 60;

std::shared_ptr<const AudioClip> Asset(const std::string& name) {
  const std::string file = std::string(VANTOR_SOURCE_DIR) + "/assets/audio/" + name + ".wav";
  return std::make_shared<const AudioClip>(platform::ReadWavFile(file, file));
}

void MixFrames(benchmark::State& state, int effects) {
  platform::Mixer mixer;
  mixer.Play(Asset("MusicLevel"), AudioChannel::Music, 0.45f, 1.0f, /*loop=*/true);
  const std::vector<std::shared_ptr<const AudioClip>> clips = {
      Asset("RocketCollected"), Asset("RocketLaunched"),     Asset("RocketHit"),
      Asset("BarrelExploded"),  Asset("ContainerShattered"), Asset("StoneShattered"),
      Asset("TankDestroyed"),   Asset("GateShattered")};
  std::vector<platform::VoiceId> voices(static_cast<std::size_t>(effects));
  std::vector<std::int16_t> out(kFrameSamples);
  int started = 0;
  // Every effect that ends is started again at a new pitch, so `effects` are always playing.
  auto keepPlaying = [&] {
    for (int i = 0; i < effects; ++i) {
      auto& voice = voices[static_cast<std::size_t>(i)];
      if (mixer.IsPlaying(voice)) continue;
      const float pitch = 1.0f + 0.05f * static_cast<float>(started++ % 12);
      voice = mixer.Play(clips[static_cast<std::size_t>(i) % clips.size()], AudioChannel::Effects,
                         0.8f, pitch);
    }
  };
  keepPlaying();
  mixer.Mix(out.data(), kFrameSamples);
  const std::size_t allocationsBefore = vantor::testing::AllocationCount();
  for (auto _ : state) {
    keepPlaying();
    mixer.Mix(out.data(), kFrameSamples);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs/frame"] =
      static_cast<double>(vantor::testing::AllocationCount() - allocationsBefore) /
      static_cast<double>(state.iterations());
  state.counters["voices"] = static_cast<double>(mixer.PlayingVoices());
  // Seconds of frame budget per frame mixed, as a rate: frames of budget per frame of mixing.
  state.counters["budget/mix"] =
      benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MusicAlone(benchmark::State& state) {
  MixFrames(state, 0);
}
void BM_MusicAndEightEffects(benchmark::State& state) {
  MixFrames(state, 8);
}

BENCHMARK(BM_MusicAlone);
BENCHMARK(BM_MusicAndEightEffects);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vantor::bench::RatioReporter reporter(std::vector<vantor::bench::RatioReporter::Pair>{
      {"BM_MusicAndEightEffects", "BM_MusicAlone"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
