#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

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

// Removes the oldest of the entries beside `path` named `path` + `prefix` + anything (the
// names MoveAside and KeepCopyAside give with a suffix starting with `prefix`), so that at most
// `keep` are left. Age is the order of the text after `prefix` (a time stamp that sorts, such as
// "20270104T051500Z"), then of the "-2", "-3", ... MoveAside adds. Directories are neither
// counted nor removed; an entry that cannot be removed is skipped. Returns the paths removed.
std::vector<std::filesystem::path> RemoveOldAsideEntries(const std::filesystem::path& path,
                                                         const std::string& prefix,
                                                         std::size_t keep);

}  // namespace platform::io
