#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace platform::log {

enum class Level { Info, Warning, Error };

void Write(Level level, std::string_view message);

inline void Info(std::string_view message) {
  Write(Level::Info, message);
}
inline void Warning(std::string_view message) {
  Write(Level::Warning, message);
}
inline void Error(std::string_view message) {
  Write(Level::Error, message);
}

template <class... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

// True in development builds: debug-only logging and checks switch on.
bool IsDevelopmentBuild();
void SetDevelopmentBuild(bool on);

// Silences the console sink (tests and headless runs that only want the trace).
void SetConsoleLevel(Level minimum);

struct Entry {
  Level level;
  std::string message;
};

// Records every message written while it lives; tests assert on what was logged.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  bool Contains(Level level, std::string_view message) const;

 private:
  friend void Write(Level, std::string_view);
  std::vector<Entry> entries_;
  Capture* previous_;
};

}  // namespace platform::log
