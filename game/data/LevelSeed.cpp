/*
 * Keeps one number in a text file: a valid one is returned as it is, otherwise the caller's fresh
 * value is written and returned once the write has succeeded.
 */
#include "game/data/LevelSeed.h"

#include <charconv>
#include <random>
#include <span>
#include <string>

#include "platform/io/AtomicFile.h"
#include "platform/log/Log.h"

namespace tarvo::Vantor::Data {

std::uint64_t LevelSeed::ReadOrMake(const std::filesystem::path& dataDir, std::uint64_t fresh) {
  const auto path = dataDir / kFileName;
  std::string why = "none yet";
  try {
    if (const auto bytes = platform::io::ReadRegularFile(path, 64)) {
      const char* begin = reinterpret_cast<const char*>(bytes->data());
      const char* end = begin + bytes->size();
      while (end > begin && (end[-1] == '\n' || end[-1] == '\r'))
        --end;
      std::uint64_t seed = 0;
      const auto [stop, error] = std::from_chars(begin, end, seed);
      // The whole text must be digits: 42 passes, while 12x stops early, an empty file has no
      // digits, and a value above 2^64 - 1 reports an error.
      if (error == std::errc() && stop == end && end > begin) return seed;
      why = "not a whole number";
    }
  } catch (const platform::io::IoError& e) {
    why = e.what();
  }
  if (why != "none yet")
    platform::log::Warning("{}: {}; the generated levels start again from a new seed",
                           path.string(), why);
  std::error_code ec;  // a folder that cannot be made fails the write below, naming it
  std::filesystem::create_directories(dataDir, ec);
  const std::string text = std::to_string(fresh) + "\n";
  platform::io::WriteFileAtomically(path, std::as_bytes(std::span(text)));
  return fresh;
}

std::uint64_t LevelSeed::Random() {
  std::random_device device;
  // Each draw gives 32 bits, the first filling the upper half and the second the lower.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace tarvo::Vantor::Data
