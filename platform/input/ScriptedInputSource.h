#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/input/InputSource.h"

namespace platform::input {

// Plays a checked list of events (an input script): each is handed out in the first frame
// whose game time reaches its time.
class ScriptedInputSource final : public InputSource {
 public:
  // `touch`: whether the script's pointers are fingers (ids from 0) or a mouse (-1).
  explicit ScriptedInputSource(std::vector<InputEvent> events, bool touch = true);

  // Reads and checks a script file; throws InputScriptError naming the file, line and field.
  static std::unique_ptr<ScriptedInputSource> FromFile(const std::filesystem::path& path,
                                                       bool touch = true);

  void Poll(double gameTime, std::vector<InputEvent>& out) override;
  bool SupportsTouch() const override { return touch_; }

  // Events not handed out yet.
  std::size_t Remaining() const { return events_.size() - next_; }
  const std::vector<InputEvent>& events() const { return events_; }

 private:
  std::vector<InputEvent> events_;
  std::size_t next_ = 0;
  bool touch_;
};

}  // namespace platform::input
