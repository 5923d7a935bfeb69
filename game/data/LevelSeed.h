#pragma once

#include <cstdint>
#include <filesystem>

namespace tarvo::Vantor::Data {

// The player's seed of the generated levels: a file of its own in the data directory, beside
// the save file (whose format the other build reads too, so it gets no new key). Made on first
// need with `fresh` and kept: the same player meets the same levels after a restart.
class LevelSeed {
 public:
  static constexpr const char* kFileName = "LevelSeed.txt";

  // The seed stored in `dataDir`; a missing or unreadable file is replaced by one holding
  // `fresh` (logged), which is then the seed. Throws platform::io::IoError when it cannot be
  // written.
  static std::uint64_t ReadOrMake(const std::filesystem::path& dataDir, std::uint64_t fresh);
  // 64 random bits for a new player.
  static std::uint64_t Random();
};

}  // namespace tarvo::Vantor::Data
