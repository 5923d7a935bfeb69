/*
 * Writes messages to a colored stderr logger and also to the innermost live Capture, if there is
 * one. The logger is created on first use, at level Info, and SetConsoleLevel changes its
 * threshold later.
 */
#include "platform/log/Log.h"

#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace platform::log {
namespace {

Capture* gCapture = nullptr;
#ifdef NDEBUG
bool gDevelopment = false;
#else
bool gDevelopment = true;
#endif

spdlog::logger& Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_st("vantor");
    l->set_pattern("[%L] %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Info:
      return spdlog::level::info;
    case Level::Warning:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
  }
  return spdlog::level::err;
}

}  // namespace

void Write(Level level, std::string_view message) {
  // Outside clients log from their worker threads.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Recorded before the logger applies its level, so a capture also holds messages that the
  // console leaves out.
  if (gCapture != nullptr) gCapture->entries_.push_back({level, std::string(message)});
  Logger().log(ToSpd(level), message);
}

bool IsDevelopmentBuild() {
  return gDevelopment;
}
void SetDevelopmentBuild(bool on) {
  gDevelopment = on;
}

void SetConsoleLevel(Level minimum) {
  Logger().set_level(ToSpd(minimum));
}

// Captures nest: each remembers the one it displaces and its destructor puts that one back, so
// they must end in the reverse order of their creation.
Capture::Capture() : previous_(gCapture) {
  gCapture = this;
}
Capture::~Capture() {
  gCapture = previous_;
}

bool Capture::Contains(Level level, std::string_view message) const {
  for (const auto& e : entries_)
    if (e.level == level && e.message == message) return true;
  return false;
}

}  // namespace platform::log
