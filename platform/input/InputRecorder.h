#pragma once

#include <filesystem>
#include <fstream>

#include "platform/input/InputEvent.h"

namespace platform::input {

// Receives every event the InputModule accepts, in delivery order (a session recorder, a
// trace).
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual void Record(const InputEvent& event) = 0;
};

// Writes the events of a session as an input script that ScriptedInputSource plays back.
// Each line is flushed as it is written, so a run that dies still leaves its events. A write
// that fails is logged once as an error and ends the recording; play goes on.
class ScriptRecorder final : public InputRecorder {
 public:
  // Creates or truncates the file; throws std::runtime_error naming it when it cannot.
  explicit ScriptRecorder(const std::filesystem::path& path);

  void Record(const InputEvent& event) override;

  // A write failed; nothing more is written.
  bool failed() const { return failed_; }

 private:
  std::filesystem::path path_;
  std::ofstream out_;
  bool failed_ = false;
};

}  // namespace platform::input
