#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/input/InputEvent.h"
#include "platform/input/InputScript.h"
#include "platform/io/OutputFile.h"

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
// that fails is logged once as an error and ends the recording; play goes on. So does a line
// that would take the file past `maxBytes`: a longer script could not be read back to replay.
class ScriptRecorder final : public InputRecorder {
 public:
  // Creates or truncates the file; throws platform::io::IoError naming it when it cannot.
  explicit ScriptRecorder(const std::filesystem::path& path,
                          std::size_t maxBytes = kMaxInputScriptBytes);

  void Record(const InputEvent& event) override;
  // Closes the file; a failure to do so is logged and counts as a failed write.
  void Close();

  // A write failed; nothing more is written.
  bool failed() const { return error_.has_value(); }
  // The path and the reason of the failure, if one happened.
  const std::optional<std::string>& error() const { return error_; }

 private:
  void Fail(const std::string& why);

  io::OutputStream out_;
  std::size_t maxBytes_;
  std::size_t written_ = 0;
  std::optional<std::string> error_;
};

}  // namespace platform::input
