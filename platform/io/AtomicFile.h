#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/io/IoError.h"

namespace platform::io {

// Replaces the file at `path` with `bytes` so that a reader, or the next start after a
// crash or power loss, sees either the old content or the new one, never a mix: the bytes
// go to a temporary file in the same directory, which is synced and renamed over the
// target, and then the directory is synced. On failure the temporary file is removed, the
// old file is left as it was, and IoError is thrown. A process killed in the middle leaves
// its temporary file behind; RemoveStaleTemporaryFiles clears those.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes);

// The whole content of the file. Throws IoError naming the path.
std::vector<std::byte> ReadFile(const std::filesystem::path& path);

// The content of a regular file of at most `maxBytes`, or nullopt when nothing exists at
// `path` (or a parent is not a directory). Never blocks on a FIFO or a device: the file is
// opened non-blocking and anything but a regular file is refused. Throws NotRegularFileError,
// FileTooLargeError, or IoError naming the path and the reason.
std::optional<std::vector<std::byte>> ReadRegularFile(const std::filesystem::path& path,
                                                      std::size_t maxBytes);

// Whether anything exists at `path` (following links). Throws IoError when the answer
// cannot be known, e.g. a parent directory cannot be searched.
bool FileExists(const std::filesystem::path& path);

// The id of the process that made `name` if it is the name WriteFileAtomically gives its
// temporary files for `target`: "<target's file name>.tmp-<pid>-<counter>", decimal, no
// leading zeros. Anything else is nullopt.
std::optional<long> TemporaryFileOwner(const std::filesystem::path& target, std::string_view name);

// Removes the temporary files that interrupted writes of `target` left beside it: regular
// files named as TemporaryFileOwner recognises, made by a process that no longer runs (this
// process counts as running). Nothing else is touched; an entry that cannot be removed is
// skipped. Returns the paths removed.
std::vector<std::filesystem::path> RemoveStaleTemporaryFiles(const std::filesystem::path& target);

namespace testing {
// Called by WriteFileAtomically once the temporary file is written and synced, just before
// it is renamed over the target; tests use it to fail or end the process at that point.
// An empty function removes the hook.
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& tempPath)> hook);
}  // namespace testing

}  // namespace platform::io
