#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantor::app {

struct RunOptions {
  bool headless = false;
  std::optional<double> seconds;  // of game time
  std::optional<long long> frames;
  std::filesystem::path contentRoot;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> tracePath;
  // Stand-ins for the home panel's start button and the result panels' buttons.
  bool startLevel = false;
  bool advance = false;
};

// Boots the initial scene and runs the frame loop until the run's end, a quit, or a signal.
// Returns the process exit code. Progress is saved on every way out, as when a phone
// backgrounds the app.
int RunGame(const RunOptions& options);

// Prints the save map of a file (or the data directory's) as JSON; returns the exit code.
int DumpSave(const std::optional<std::filesystem::path>& file,
             const std::optional<std::filesystem::path>& dataDir);

}  // namespace vantor::app
