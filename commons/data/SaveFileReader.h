#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/io/Nrbf.h"

namespace tarvo::Commons::Data {

// Far above any real save (a few hundred bytes), low enough that reading one costs nothing.
inline constexpr std::size_t kMaxSaveFileBytes = 4 * 1024 * 1024;

// Whether a text names a player template the game can make; installed by the game, which
// knows its content.
using PlayerTemplateCheck = std::function<bool(const std::string& name)>;

enum class SaveFileState {
  Missing,     // nothing at the path: play starts without progress
  Loaded,      // decoded; `unusable` lists the known values taken out of the map
  Unsuitable,  // not a regular file, or larger than kMaxSaveFileBytes
  Corrupt,     // does not decode as a save map
  Unreadable,  // could not be read: permissions, an I/O error, a link loop, memory, ...
};

// A value under one of the library's keys that the game cannot use.
struct UnusableValue {
  std::int32_t key;
  std::string value;     // as DescribeSaveValue shows it
  std::string expected;  // what the key must hold
};

struct SaveFileReading {
  SaveFileState state = SaveFileState::Missing;
  platform::io::SaveMap map;            // Loaded: the file's map without the unusable values
  std::vector<UnusableValue> unusable;  // Loaded
  std::vector<std::byte> bytes;         // Loaded: the file as read
  std::string problem;                  // Unsuitable, Corrupt, Unreadable: what went wrong
};

// Reads, decodes and checks the save file at `path`, changing nothing on disk. Opens without
// blocking, refuses anything but a regular file of at most kMaxSaveFileBytes, and turns every
// failure, whatever it throws, into a state.
SaveFileReading ReadSaveFile(const std::filesystem::path& path, const PlayerTemplateCheck& check);

// Takes out of `map` the values of the library's keys that the game cannot use, so that the
// first read of each stores its caller's default: the level index must be an integer of at
// least 0, the soft currency an integer, the player a template name without any path part
// for which `check` (when set) is true. Other keys are left as they are.
std::vector<UnusableValue> RemoveUnusableKnownValues(platform::io::SaveMap& map,
                                                     const PlayerTemplateCheck& check);

// A value as a log shows it: 12, "a text" (long texts shortened, control bytes escaped), null.
std::string DescribeSaveValue(const platform::io::SaveValue& value);

namespace testing {
// Called between reading the file and decoding it; a throw from it stands for anything that
// can go wrong there. An empty function removes the hook.
void SetAfterReadHook(std::function<void(std::span<const std::byte> bytes)> hook);
}  // namespace testing

}  // namespace tarvo::Commons::Data
