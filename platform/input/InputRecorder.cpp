/*
 * Formats each event into a stack buffer and writes it as one line of the script file opened by
 * the constructor, until a failed write sets a flag that turns later calls away.
 */
#include "platform/input/InputRecorder.h"

#include <stdexcept>

#include "platform/input/InputScript.h"
#include "platform/log/Log.h"

namespace platform::input {

ScriptRecorder::ScriptRecorder(const std::filesystem::path& path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error(path.string() + ": the input recording cannot be written");
}

void ScriptRecorder::Record(const InputEvent& event) {
  if (failed_) return;
  // The extra character holds the line break, which the formatter leaves out.
  char line[kMaxInputScriptLineLength + 1];
  const std::size_t n = FormatInputScriptLine(event, line);
  line[n] = '\n';
  out_.write(line, static_cast<std::streamsize>(n + 1));
  out_.flush();
  if (!out_) {
    failed_ = true;
    log::Error("{}: writing the input recording failed; recording stops here", path_.string());
  }
}

}  // namespace platform::input
