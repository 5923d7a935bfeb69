/*
 * Builds a timestamped screenshot path and counts up from 2 until the name is free; the file
 * itself is not created.
 */
#include "platform/app/Screenshot.h"

#include <ctime>
#include <string>

namespace platform {

std::filesystem::path NextScreenshotPath(const std::filesystem::path& directory,
                                         std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = std::string("screenshot-") + stamp;
  std::filesystem::path path = directory / (base + ".png");
  // If the check fails, exists returns false, which ends the loop with the current candidate.
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(path, ec); ++n)
    path = directory / (base + "-" + std::to_string(n) + ".png");
  return path;
}

}  // namespace platform
