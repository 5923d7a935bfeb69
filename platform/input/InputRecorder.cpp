/*
 * Writes each event it is given as one script line, counting bytes against a limit; the first
 * failure is stored in error_, after which Record returns at once.
 */
#include "platform/input/InputRecorder.h"

#include "platform/input/InputScript.h"
#include "platform/log/Log.h"

namespace platform::input {

ScriptRecorder::ScriptRecorder(const std::filesystem::path& path, std::size_t maxBytes)
    : out_(path), maxBytes_(maxBytes) {}

void ScriptRecorder::Record(const InputEvent& event) {
  if (failed()) return;
  // The extra char is for the newline, which FormatInputScriptLine does not write.
  char line[kMaxInputScriptLineLength + 1];
  const std::size_t n = FormatInputScriptLine(event, line);
  line[n] = '\n';
  if (written_ + n + 1 > maxBytes_) {
    Fail("the recording reached the " + std::to_string(maxBytes_) + " bytes a replay reads");
    return;
  }
  try {
    out_.Write(std::string_view(line, n + 1));
    written_ += n + 1;
  } catch (const io::IoError& e) {
    Fail(e.what());
  }
}

void ScriptRecorder::Close() {
  try {
    out_.Close();
  } catch (const io::IoError& e) {
    // Keeps the first reason, so a failed close after a failed write is not logged again.
    if (!failed()) Fail(e.what());
  }
}

void ScriptRecorder::Fail(const std::string& why) {
  error_ = why;
  log::Error("{}: writing the input recording failed ({}); recording stops here",
             out_.path().string(), why);
}

}  // namespace platform::input
