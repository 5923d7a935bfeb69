#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "platform/io/IoError.h"

namespace platform::io {

// Moves the entry at `path` (a file of any kind, a directory, a link) to a name of its own
// beside it: `path` + `suffix`, or `path` + `suffix` + "-2", "-3", ... when that is taken.
// An existing entry is never replaced, also when two processes race for the same name.
// Returns the new path; throws IoError naming both paths.
std::filesystem::path MoveAside(const std::filesystem::path& path, const std::string& suffix);

struct AsideCopy {
  std::filesystem::path path;
  // True when an earlier copy of the same file was found and no new one was made.
  bool earlier = false;
};

// Keeps a copy of the file at `path`, whose content the caller has read as `bytes`, leaving
// `path` in place. If an entry named `path` + `prefix` + anything already is that file (the
// same inode) or holds the same bytes, that entry is the copy. Otherwise the copy is named
// like MoveAside names it, with suffix `prefix` + `stamp`: a second hard link where the file
// system has them (replacing `path` atomically later leaves the copy alone), else a new file
// written with `bytes`. Throws IoError.
AsideCopy KeepCopyAside(const std::filesystem::path& path, std::span<const std::byte> bytes,
                        const std::string& prefix, const std::string& stamp);

}  // namespace platform::io
