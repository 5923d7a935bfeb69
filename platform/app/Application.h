#pragma once

#include <filesystem>
#include <string>

#include "platform/core/Event.h"

namespace platform {

// What the app layer offers the game: where its data lives, its version, quitting, and the
// pause and focus notifications a phone sends when the app goes to the background.
class Application {
 public:
  // The per-app writable data directory: $XDG_DATA_HOME/vantor (~/.local/share/vantor) unless
  // set; created when first asked for.
  static const std::filesystem::path& PersistentDataPath();
  static void SetPersistentDataPath(std::filesystem::path path);

  static const char* Version();

  // Asks the running app to end after the current frame. The app sends the pause
  // notification before it quits, so progress is saved.
  static void Quit(int exitCode = 0);
  static bool QuitRequested();
  static int ExitCode();
  static void ResetQuit();

  // Raised by the app loop before the engine tells its components.
  static inline Event<bool> OnPause;
  static inline Event<bool> OnFocus;
};

}  // namespace platform
