#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/session/RunOptions.h"

namespace vantor::app {

// Boots the initial scene and runs the frame loop until the run's end, a quit, or a signal.
// Returns the process exit code. Progress is saved on every way out, as when a phone
// backgrounds the app, except when the run stops on an error before any level had a result:
// then there is no progress to keep and the save file stays as it was. A bad input script
// stops the run before anything loads.
int RunGame(const RunOptions& options);

// Whether a window could be opened: an X11 or Wayland display is named in the environment.
bool DisplayAvailable();
// Turns a window run into one that shows the game working without a window: headless, the
// autopilot playing (unless a script does) every level of the content (unless a limit is
// given). Says so, with `why`, in one line on the error stream.
void PlayHeadlessInstead(RunOptions& options, const std::string& why);
// The number of levels the content lists (settings LevelScenes), at least 1.
int LevelCount(const std::filesystem::path& contentRoot);

// Prints the save map of a file (or the data directory's) as JSON, and on the error stream
// what the game would do with a file it cannot use; returns the exit code: 0 when the file
// decodes, 1 when it is missing or the game would not load it.
int DumpSave(const std::optional<std::filesystem::path>& file,
             const std::optional<std::filesystem::path>& dataDir);

}  // namespace vantor::app
