#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Nrbf.h"

namespace platform::io::test {

std::vector<std::byte> ToBytes(std::string_view text);

// The bytes of a committed fixture under tests/platform/io/fixtures/.
std::vector<std::byte> FixtureBytes(std::string_view name);

// The text under key 1 of mixed.dat, as make-fixtures.sh writes it.
std::string FixtureUnicodeText();

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::filesystem::path& path() const { return path_; }
  // Names of everything in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

// Makes a directory refuse new entries, renames and removals while the object lives, also for
// root: by its mode when the tests run as another user, else by the immutable attribute.
// Supported() is false where neither takes effect; a test then skips.
class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(std::filesystem::path path);
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
  ~ReadOnlyDirectory();

  bool Supported() const { return supported_; }

 private:
  void Restore();
  std::filesystem::path path_;
  bool immutable_ = false;
  bool chmodded_ = false;
  bool supported_ = false;
};

// The id of a process that has ended and been reaped (for names of stale temporary files).
long DeadProcessId();

struct MapCase {
  std::string name;
  friend void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
  SaveMap map;
};

// Maps that cover the codec's edges: empty, negative and extreme keys and values, empty,
// long and non-ASCII texts, nulls.
std::vector<MapCase> RoundTripCases();

}  // namespace platform::io::test
