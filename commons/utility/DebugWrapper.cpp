/*
 * Routes messages to the engine log through two fronts. DebugWrapper checks for a development
 * build on each call, while TVLogger writes without asking. A failed Assert logs first and then
 * calls Break, which runs the one handler shared by the process.
 */
#include "commons/utility/DebugWrapper.h"

#include <utility>

#include "platform/log/Log.h"

namespace tarvo::Commons::Utility {
namespace {
// Built on first use, so a handler can be installed during static initialisation. The reference
// lets SetBreakHandler replace the stored function in place.
std::function<void()>& BreakHandler() {
  static std::function<void()> handler;
  return handler;
}

void DevelopmentOnly(platform::log::Level level, std::string_view message) {
  if (platform::log::IsDevelopmentBuild()) platform::log::Write(level, message);
}
}  // namespace

void DebugWrapper::Log(std::string_view message, const platform::Object*) {
  DevelopmentOnly(platform::log::Level::Info, message);
}

void DebugWrapper::LogWarning(std::string_view message, const platform::Object*) {
  DevelopmentOnly(platform::log::Level::Warning, message);
}

void DebugWrapper::LogError(std::string_view message, const platform::Object*) {
  DevelopmentOnly(platform::log::Level::Error, message);
}

void DebugWrapper::Assert(bool condition, std::string_view message) {
  if (condition || !platform::log::IsDevelopmentBuild()) return;
  platform::log::Warning(message);
  Break();
}

void DebugWrapper::Break() {
  if (!platform::log::IsDevelopmentBuild()) return;
  // An empty std::function tests false; calling it would throw std::bad_function_call.
  if (const auto& handler = BreakHandler()) handler();
}

void DebugWrapper::SetBreakHandler(std::function<void()> handler) {
  BreakHandler() = std::move(handler);
}

void TVLogger::Log(std::string_view message, const platform::Object*) {
  platform::log::Info(message);
}

void TVLogger::LogWarning(std::string_view message, const platform::Object*) {
  platform::log::Warning(message);
}

void TVLogger::LogError(std::string_view message, const platform::Object*) {
  platform::log::Error(message);
}

}  // namespace tarvo::Commons::Utility
