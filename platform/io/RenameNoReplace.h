#pragma once

#include <filesystem>

namespace platform::io {

// Renames `from` to `to` unless `to` exists, in one step where the file system can. Returns 0,
// or the errno: EEXIST when `to` exists; EINVAL, ENOSYS or ENOTSUP when the file system (or the
// build's: the browser's has no such call) cannot, so the caller takes another way.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::io
