#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvent.h"

namespace platform::input {

// A bad input script. what() reads "FILE: line N: field 'F': problem" (no field part for a
// line that is not JSON at all).
class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(std::string file, int line, std::string field, const std::string& problem);

  const std::string& file() const { return file_; }
  int line() const { return line_; }                   // from 1
  const std::string& field() const { return field_; }  // empty when no field is at fault

 private:
  std::string file_;
  int line_;
  std::string field_;
};

// Reads an input script: one JSON object per line,
//   {"time": 0.5, "kind": "down", "pointer": 0, "x": 540, "y": 960}
//   {"time": 2.0, "kind": "key", "key": "back"}
// kind is "down", "drag", "up" or "key"; time is seconds of game time, never less than the
// line before; x and y are screen pixels. Blank lines are skipped. Every line is checked:
// unknown or missing fields, wrong types, non-finite numbers, times going backwards, a
// pointer pressed twice or moved or released while up are InputScriptErrors naming `fileName`.
std::vector<InputEvent> ParseInputScript(std::string_view text, const std::string& fileName);
// Reads and parses a script file: a regular file of at most kMaxInputScriptBytes, read without
// blocking (a FIFO, a device or a directory is refused at once). Throws std::runtime_error
// naming the path and why, or an InputScriptError.
std::vector<InputEvent> ReadInputScript(const std::filesystem::path& path);

// Above an hour of recorded dragging at 60 events a second.
inline constexpr std::size_t kMaxInputScriptBytes = 64u << 20;

inline constexpr std::size_t kMaxInputScriptLineLength = 192;

// Writes the script line of one event (no line break) into `buffer`, which holds at least
// kMaxInputScriptLineLength characters; returns its length. Numbers are written in the
// shortest form that reads back to the same value. Allocates nothing.
std::size_t FormatInputScriptLine(const InputEvent& event, char* buffer);
std::string FormatInputScriptLine(const InputEvent& event);

}  // namespace platform::input
