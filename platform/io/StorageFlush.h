#pragma once

#include <filesystem>

namespace platform::io {

// Puts a file just replaced into the build's lasting storage. The desktop has synced it to disk
// already; the browser build copies its file system to IndexedDB, in the background.
void FlushToStorage(const std::filesystem::path& path);

}  // namespace platform::io
