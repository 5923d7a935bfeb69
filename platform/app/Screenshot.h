#pragma once

#include <chrono>
#include <filesystem>

namespace platform {

// Where the next screenshot goes: `screenshot-YYYYMMDD-HHMMSS.png` in `directory` (UTC), with
// `-2`, `-3`… before the extension when a file of that name exists, so none is overwritten.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& directory,
                                         std::chrono::system_clock::time_point now);

}  // namespace platform
