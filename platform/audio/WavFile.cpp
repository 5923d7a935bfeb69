/*
 * Converts between 16-bit PCM WAV bytes and float samples. Reading loads the whole file, walks its
 * chunks and averages the channels into one clip. Writing goes two ways, both sharing one header
 * layout: WriteWavFile builds a finished file in memory, while WavStreamWriter starts with a
 * header of zero length, appends samples and rewrites the header as the count grows.
 */
#include "platform/audio/WavFile.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {
namespace {

// Reads little-endian; the caller must have checked that four bytes exist at `at`. Each byte is
// widened before its shift, so a high top byte never lands in an int's sign bit.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void PutU32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

// The 44-byte header of a mono 16-bit PCM file holding `samples` samples.
std::array<std::uint8_t, 44> Header(std::int64_t samples, int sampleRate) {
  std::array<std::uint8_t, 44> h{};
  const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes and a size of
  // 236.
  PutU32(h.data() + 4, 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  PutU32(h.data() + 16, 16);
  PutU16(h.data() + 20, 1);
  PutU16(h.data() + 22, 1);
  PutU32(h.data() + 24, static_cast<std::uint32_t>(sampleRate));
  PutU32(h.data() + 28, static_cast<std::uint32_t>(sampleRate * 2));
  PutU16(h.data() + 32, 2);
  PutU16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  PutU32(h.data() + 40, dataBytes);
  return h;
}

}  // namespace

std::int16_t ToPcm16(float sample) {
  const float scaled = std::round(sample * 32767.0f);
  // Written as a negated test so that NaN, which fails every comparison, also ends here instead of
  // reaching the integer cast.
  if (!(scaled > -32768.0f)) return -32768;
  if (scaled > 32767.0f) return 32767;
  return static_cast<std::int16_t>(scaled);
}

AudioClip ParseWav(std::span<const std::uint8_t> b, const std::string& display) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    throw WavFileError(display + ": not a WAV file (no RIFF/WAVE header)");
  int channels = 0, rate = 0, bits = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = U32(b, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the buffer, so this subtraction cannot wrap, and later
    // reads inside the chunk need only its size checked.
    if (size > b.size() - body)
      throw WavFileError(display + ": chunk '" + std::string(b.begin() + at, b.begin() + at + 4) +
                         "' runs past the end of the file");
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
      if (size < 16) throw WavFileError(display + ": 'fmt ' chunk is too short");
      if (U16(b, body) != 1)
        throw WavFileError(display + ": 'fmt ' chunk: format " + std::to_string(U16(b, body)) +
                           " is not PCM (1)");
      channels = U16(b, body + 2);
      // A rate too large for int turns negative here and is refused by the range check below.
      rate = static_cast<int>(U32(b, body + 4));
      bits = U16(b, body + 14);
      if (bits != 16)
        throw WavFileError(display + ": 'fmt ' chunk: " + std::to_string(bits) +
                           " bits per sample, expected 16");
      if (channels < 1 || channels > 8)
        throw WavFileError(display + ": 'fmt ' chunk: " + std::to_string(channels) +
                           " channels, expected 1 to 8");
      if (rate < 8000 || rate > 192000)
        throw WavFileError(display + ": 'fmt ' chunk: sample rate " + std::to_string(rate) +
                           " outside 8000..192000");
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      if (!haveFormat) throw WavFileError(display + ": 'data' chunk before the 'fmt ' chunk");
      AudioClip clip;
      clip.name = display;
      clip.sampleRate = rate;
      // Integer division drops an incomplete last frame: 10 bytes of stereo give 2 frames and
      // leave 2 bytes unread.
      const std::size_t frames = size / (2u * static_cast<unsigned>(channels));
      clip.samples.resize(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        // Dividing by 32767 mirrors ToPcm16, so full scale is 1.0, while the lowest value, -32768,
        // lands slightly below -1.
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
          sum += static_cast<std::int16_t>(U16(b, body + (f * channels + c) * 2)) / 32767.0f;
        clip.samples[f] = sum / static_cast<float>(channels);
      }
      return clip;
    }
    // Chunks are padded to an even length that their size does not count: a 5-byte body moves on
    // by 6. Unknown chunks are passed over this way too.
    at = body + size + (size & 1u);
  }
  throw WavFileError(display + (haveFormat ? ": no 'data' chunk" : ": no 'fmt ' chunk"));
}

AudioClip ReadWavFile(const std::filesystem::path& file, const std::string& display) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw WavFileError(display + ": cannot be read");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return ParseWav(bytes, display);
}

void WriteWavFile(const std::filesystem::path& file, std::span<const float> samples,
                  int sampleRate) {
  std::vector<std::uint8_t> bytes(44 + samples.size() * 2);
  const auto header = Header(static_cast<std::int64_t>(samples.size()), sampleRate);
  std::memcpy(bytes.data(), header.data(), header.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    PutU16(bytes.data() + 44 + i * 2, static_cast<std::uint16_t>(ToPcm16(samples[i])));
  io::WriteOutputFile(file, std::as_bytes(std::span(bytes)));
}

WavStreamWriter::WavStreamWriter(const std::filesystem::path& file, int sampleRate)
    : out_(file), sampleRate_(sampleRate) {
  // Holds the first 44 bytes with sizes of 0, so samples can follow before their number is known.
  const auto header = Header(0, sampleRate_);
  out_.Write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
}

WavStreamWriter::~WavStreamWriter() {
  try {
    Close();
  } catch (const io::IoError&) {
    // Close reports it to a caller that asks; a destructor has nobody to tell.
  }
}

void WavStreamWriter::Append(std::span<const std::int16_t> samples) {
  if (closed_) return;
  // Little-endian on every machine the game builds for, as the format is.
  out_.Write(std::string_view(reinterpret_cast<const char*>(samples.data()),
                              samples.size() * sizeof(std::int16_t)));
  written_ += static_cast<std::int64_t>(samples.size());
  sinceHeader_ += static_cast<std::int64_t>(samples.size());
  // sampleRate_ samples are one second of mono sound, so at 48000 the header is rewritten once
  // 48000 or more have gathered.
  if (sinceHeader_ >= sampleRate_) PatchHeader();
}

void WavStreamWriter::PatchHeader() {
  sinceHeader_ = 0;
  if (!seekable_) return;
  const auto header = Header(written_, sampleRate_);
  // Once a rewrite reports false, no later one is tried and the samples simply keep streaming.
  seekable_ = out_.Rewrite(0, std::as_bytes(std::span(header)));
}

void WavStreamWriter::Close() {
  if (closed_) return;
  // Set before the writes that may throw, so the destructor's Close does not try again after a
  // failure.
  closed_ = true;
  PatchHeader();
  out_.Close();
}

}  // namespace platform
