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
  // Every this many frames the app is paused and resumed, as when the player switches away
  // and back; each pause saves.
  std::optional<long long> pauseEvery;
};

// Exit codes of a run besides 0 and the code a quit asks for.
inline constexpr int kExitSceneLoadFailed = 1;
inline constexpr int kExitError = 2;
// A headless run whose last save failed: its progress is not on disk.
inline constexpr int kExitSaveFailed = 3;

// Boots the initial scene and runs the frame loop until the run's end, a quit, or a signal.
// Returns the process exit code. Progress is saved on every way out, as when a phone
// backgrounds the app.
int RunGame(const RunOptions& options);

// Prints the save map of a file (or the data directory's) as JSON, and on the error stream
// what the game would do with a file it cannot use; returns the exit code: 0 when the file
// decodes, 1 when it is missing or the game would not load it.
int DumpSave(const std::optional<std::filesystem::path>& file,
             const std::optional<std::filesystem::path>& dataDir);

}  // namespace vantor::app
