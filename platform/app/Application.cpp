/*
 * Holds process-wide app state: the data directory, guarded by a mutex and worked out on first
 * use, and a quit request with its exit code, which is only recorded here for others to poll.
 */
#include "platform/app/Application.h"

#include <cstdlib>
#include <mutex>

#include "platform/app/Version.h"

namespace platform {
namespace {
std::filesystem::path gDataPath;
std::mutex gDataMutex;
bool gQuit = false;
int gExitCode = 0;

std::filesystem::path DefaultDataPath() {
  // A relative or empty value is passed over, and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
    return std::filesystem::path(xdg) / "vantor";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".local" / "share" / "vantor";
  return std::filesystem::current_path() / "vantor-data";
}
}  // namespace

const std::filesystem::path& Application::PersistentDataPath() {
  std::lock_guard lock(gDataMutex);
  if (gDataPath.empty()) gDataPath = DefaultDataPath();
  // With an error code a failed creation does not throw; the path is returned all the same.
  std::error_code ec;
  std::filesystem::create_directories(gDataPath, ec);
  return gDataPath;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
  std::lock_guard lock(gDataMutex);
  // An empty path brings the default back at the next request.
  gDataPath = std::move(path);
}

const char* Application::Version() {
  return kVersionText;
}

void Application::Quit(int exitCode) {
  gQuit = true;
  gExitCode = exitCode;
}
bool Application::QuitRequested() {
  return gQuit;
}
int Application::ExitCode() {
  return gExitCode;
}
void Application::ResetQuit() {
  gQuit = false;
  gExitCode = 0;
}

}  // namespace platform
