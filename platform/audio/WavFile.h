#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/io/OutputFile.h"

namespace platform {

// A WAV file that is not 16-bit PCM, or not a WAV file at all; the message names the file and
// the part of it that is wrong.
class WavFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a 16-bit PCM WAV file (mono, or several channels averaged to one). `display` names the
// file in errors.
AudioClip ReadWavFile(const std::filesystem::path& file, const std::string& display);
AudioClip ParseWav(std::span<const std::uint8_t> bytes, const std::string& display);

// Writes mono samples in [-1, 1] as a 16-bit PCM WAV file, dithering nothing: the same samples
// give the same bytes. Replaced whole or not at all; throws io::IoError naming the path.
void WriteWavFile(const std::filesystem::path& file, std::span<const float> samples,
                  int sampleRate);

// Converts one sample in [-1, 1] to 16 bits, rounding to nearest and clamping.
std::int16_t ToPcm16(float sample);

// A mono 16-bit WAV file written as it grows, through a checked output stream (a file that
// cannot be opened, a directory or a FIFO no one reads is an io::IoError at once). The header's
// sizes are brought up to date every second of sound and on Close, so a run that stops early
// leaves a readable file; a device or FIFO gets the stream with sizes left at 0.
class WavStreamWriter {
 public:
  WavStreamWriter(const std::filesystem::path& file, int sampleRate);
  ~WavStreamWriter();
  WavStreamWriter(const WavStreamWriter&) = delete;
  WavStreamWriter& operator=(const WavStreamWriter&) = delete;

  // Throws io::IoError when the file cannot take the samples (a full disk).
  void Append(std::span<const std::int16_t> samples);
  void Close();
  std::int64_t samplesWritten() const { return written_; }

 private:
  void PatchHeader();

  io::OutputStream out_;
  int sampleRate_;
  std::int64_t written_ = 0;
  std::int64_t sinceHeader_ = 0;
  bool seekable_ = true;
  bool closed_ = false;
};

}  // namespace platform
