#pragma once

#include <filesystem>

namespace platform {

// Whether this module runs as a background job's Web Worker rather than on the page.
bool RunningAsBackgroundJob();
// The worker's last word: posts the job's exit code and every file under `outputs` to the page
// that started it (see BackgroundJob).
void EndBackgroundJob(int exitCode, const std::filesystem::path& outputs);

}  // namespace platform
