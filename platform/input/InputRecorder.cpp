#include "platform/input/InputRecorder.h"

#include "platform/input/InputScript.h"
#include "platform/log/Log.h"

namespace platform::input {

ScriptRecorder::ScriptRecorder(const std::filesystem::path& path) : out_(path) {}

void ScriptRecorder::Record(const InputEvent& event) {
  if (failed()) return;
  char line[kMaxInputScriptLineLength + 1];
  const std::size_t n = FormatInputScriptLine(event, line);
  line[n] = '\n';
  try {
    out_.Write(std::string_view(line, n + 1));
  } catch (const io::IoError& e) {
    Fail(e);
  }
}

void ScriptRecorder::Close() {
  try {
    out_.Close();
  } catch (const io::IoError& e) {
    if (!failed()) Fail(e);
  }
}

void ScriptRecorder::Fail(const io::IoError& e) {
  error_ = e.what();
  log::Error("{}: writing the input recording failed ({}); recording stops here",
             out_.path().string(), e.what());
}

}  // namespace platform::input
