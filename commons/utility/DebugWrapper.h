#pragma once

#include <functional>
#include <string_view>

namespace platform {
class Object;
}

namespace tarvo::Commons::Utility {

// The library's development-only log: writes to the engine log at the matching level in a
// development build (platform::log::IsDevelopmentBuild) and does nothing in a release build.
// The context object names where the message comes from; the log line is the message alone.
class DebugWrapper {
 public:
  static void Log(std::string_view message, const platform::Object* context = nullptr);
  static void LogWarning(std::string_view message, const platform::Object* context = nullptr);
  static void LogError(std::string_view message, const platform::Object* context = nullptr);
  // In a development build, a false condition logs the message as a warning and pauses.
  static void Assert(bool condition, std::string_view message);
  // Pauses in a development build.
  static void Break();

  // What pausing does: the debugger or the player's pause, when the app installs one; none by
  // default. An empty function restores that.
  static void SetBreakHandler(std::function<void()> handler);
};

// The library's log that always writes, in every build.
class TVLogger {
 public:
  static void Log(std::string_view message, const platform::Object* context = nullptr);
  static void LogWarning(std::string_view message, const platform::Object* context = nullptr);
  static void LogError(std::string_view message, const platform::Object* context = nullptr);
};

}  // namespace tarvo::Commons::Utility
