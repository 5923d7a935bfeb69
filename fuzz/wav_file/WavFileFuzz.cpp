// The WAV reader on arbitrary bytes: it returns a clip or throws WavFileError, nothing else.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const platform::AudioClip clip = platform::ParseWav(std::span(data, size), "fuzz.wav");
    for (float s : clip.samples)
      if (!(s >= -1.01f && s <= 1.01f)) __builtin_trap();
  } catch (const platform::WavFileError&) {
  }
  return 0;
}
