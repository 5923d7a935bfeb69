#pragma once

#include <string>
#include <vector>

namespace platform {

// The mixer's rate: clips of another rate play resampled.
inline constexpr int kMixerSampleRate = 44100;

// One mono sound held in memory, samples in [-1, 1].
struct AudioClip {
  std::string name;  // for messages: the file it was read from
  int sampleRate = kMixerSampleRate;
  std::vector<float> samples;

  double Seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

}  // namespace platform
