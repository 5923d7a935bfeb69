#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputScript.h"

// Any text either is rejected with InputScriptError or reads to events whose written script
// reads back to the same events; anything else (a crash, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::input::InputEvent> events;
  try {
    events = platform::input::ParseInputScript(text, "fuzz.jsonl");
  } catch (const platform::input::InputScriptError&) {
    return 0;
  }
  std::string written;
  for (const auto& e : events)
    written += platform::input::FormatInputScriptLine(e) + "\n";
  if (platform::input::ParseInputScript(written, "written.jsonl") != events) std::abort();
  return 0;
}
