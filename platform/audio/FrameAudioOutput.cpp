/*
 * Turns frame times into whole counts of samples and pulls that many from the mixer, into a WAV
 * file or, without one, by skipping. Both factories return the same class, and the presence of
 * writer_ decides which way a chunk goes. A write error drops the writer, so the output carries on
 * as a silent one and the sounds keep their timing.
 */
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/WavFile.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"

namespace platform {
namespace {

// The samples of a frame are those between the rounded sample counts of its start and end
// times, so frames of 1/60 s at 44100 Hz take 735 each and no fraction is ever lost.
class FrameAudioOutput final : public AudioOutput {
 public:
  explicit FrameAudioOutput(std::optional<std::filesystem::path> file) : buffer_(kBufferSamples) {
    if (file) writer_.emplace(*file, kMixerSampleRate);
  }

  void EndFrame(Mixer& mixer, double realSeconds) override {
    if (closed_) return;
    elapsed_ += realSeconds;
    // Counted from the total time, not from the step: at 1/144 s a frame is 306.25 samples, and
    // four frames take 1225 together.
    auto due = static_cast<std::int64_t>(std::llround(elapsed_ * kMixerSampleRate)) - taken_;
    while (due > 0) {
      // A step of 0.1 s is 4410 samples: one chunk of 4096, then one of 314.
      const int n = static_cast<int>(std::min<std::int64_t>(due, kBufferSamples));
      if (writer_) {
        mixer.Mix(buffer_.data(), n);
        try {
          writer_->Append(std::span<const std::int16_t>(buffer_.data(), n));
        } catch (const io::IoError& e) {
          log::Error("The sound is no longer written: {}", e.what());
          error_ = e.what();
          // Mix has already moved the mixer on by n, so skipping starts with the next chunk.
          writer_.reset();
        }
      } else {
        mixer.Skip(n);
      }
      taken_ += n;
      due -= n;
    }
  }

  void Close() override {
    closed_ = true;
    if (!writer_) return;
    try {
      writer_->Close();
    } catch (const io::IoError& e) {
      log::Error("The sound file could not be finished: {}", e.what());
      error_ = e.what();
    }
    writer_.reset();
  }

  std::optional<std::string> error() const override { return error_; }

 private:
  static constexpr int kBufferSamples = 4096;
  std::vector<std::int16_t> buffer_;
  std::optional<WavStreamWriter> writer_;
  std::optional<std::string> error_;
  double elapsed_ = 0.0;
  std::int64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSilentAudioOutput() {
  return std::make_unique<FrameAudioOutput>(std::nullopt);
}

std::unique_ptr<AudioOutput> MakeWavAudioOutput(const std::filesystem::path& file) {
  return std::make_unique<FrameAudioOutput>(file);
}

}  // namespace platform
