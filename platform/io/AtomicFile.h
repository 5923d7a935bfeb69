#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/io/IoError.h"

namespace platform::io {

// Replaces the file at `path` with `bytes` so that a reader, or the next start after a
// crash or power loss, sees either the old content or the new one, never a mix: the bytes
// go to a temporary file in the same directory, which is synced and renamed over the
// target, and then the directory is synced. On failure the temporary file is removed, the
// old file is left as it was, and IoError is thrown.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes);

// The whole content of the file. Throws IoError naming the path.
std::vector<std::byte> ReadFile(const std::filesystem::path& path);

// Whether anything exists at `path` (following links). Throws IoError when the answer
// cannot be known, e.g. a parent directory cannot be searched.
bool FileExists(const std::filesystem::path& path);

namespace testing {
// Called by WriteFileAtomically once the temporary file is written and synced, just before
// it is renamed over the target; tests use it to fail or end the process at that point.
// An empty function removes the hook.
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& tempPath)> hook);
}  // namespace testing

}  // namespace platform::io
