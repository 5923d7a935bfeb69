#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/Mixer.h"

namespace platform {

// What an audio backend provides: where the mixer's samples go. A device backend pulls them on
// its own thread as the hardware needs them; a file backend pulls exactly one frame's worth of
// samples at the end of each frame, so its output follows the game's clock.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // At the end of every frame, with the frame's real step in seconds.
  virtual void EndFrame(Mixer& mixer, double realSeconds) = 0;
  // Stops pulling samples; the mixer may be destroyed afterwards.
  virtual void Close() {}
  // Why the samples stopped reaching where they go, once they have; empty while all is well.
  virtual std::optional<std::string> error() const { return std::nullopt; }
};

// No device: the mixer skips one frame's worth each frame without mixing it, so sounds end when
// they would and nothing is spent on samples nobody hears.
std::unique_ptr<AudioOutput> MakeSilentAudioOutput();

// Writes the mixer's samples, one frame's worth per frame, into a mono 16-bit WAV file at
// kMixerSampleRate. Throws io::IoError when the file cannot be opened for writing; a write that
// fails later (a full disk) is logged once, the file is left as far as it got, and error() says
// why.
std::unique_ptr<AudioOutput> MakeWavAudioOutput(const std::filesystem::path& file);

}  // namespace platform
