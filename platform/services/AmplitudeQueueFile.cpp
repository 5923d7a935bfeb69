/*
 * Converts the undelivered events to and from the text of the queue file. Encode wraps finished
 * JSON texts in an envelope, and Decode checks that envelope before it looks at single events.
 * Damage to the envelope throws Error and refuses the file, while an unusable event costs only
 * itself. Events come back as compact text that Encode can take again unchanged.
 */
#include "platform/services/AmplitudeQueueFile.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

constexpr const char* kFormat = "vantor-analytics-queue";
// A property value sits inside the file object, the list, the event and its properties, so at
// depth 4.
constexpr int kMaxDepth = 6;

bool IsInteger(const nlohmann::json& j) {
  return j.is_number_integer() || j.is_number_unsigned();
}

// Why `event` cannot be sent, or empty when it can.
std::string EventProblem(const nlohmann::json& event) {
  if (!event.is_object()) return "not an object";
  for (const char* field : {"event_type", "device_id", "insert_id"}) {
    const auto it = event.find(field);
    if (it == event.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
      return std::string("'") + field + "' is not a non-empty text";
  }
  for (const char* field : {"session_id", "time", "event_id"}) {
    const auto it = event.find(field);
    if (it == event.end() || !IsInteger(*it))
      return std::string("'") + field + "' is not an integer";
  }
  if (const auto it = event.find("event_properties"); it != event.end() && !it->is_object())
    return "'event_properties' is not an object";
  return {};
}

}  // namespace

// The texts are joined as they are, without parsing, so one that is not valid JSON would make the
// whole file unreadable to Decode.
std::string AmplitudeQueueFile::Encode(std::span<const std::string> events) {
  std::string file = std::string(R"({"format":")") + kFormat + R"(","version":1,"events":[)";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) file += ',';
    file += events[i];
  }
  file += "]}";
  return file;
}

AmplitudeQueueFile::Decoded AmplitudeQueueFile::Decode(std::span<const std::byte> bytes) {
  if (bytes.size() > kMaxBytes) throw Error("larger than " + std::to_string(kMaxBytes) + " bytes");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  bool tooDeep = false;
  nlohmann::json file = nlohmann::json::parse(
      text,
      [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // Returning false does not end the parse, it only discards values. The flag stays set, so
        // everything after the first deep value is discarded too.
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
      },
      false);
  // Tested first, since what the callback threw away would otherwise be reported as another kind
  // of damage.
  if (tooDeep) throw Error("nested deeper than " + std::to_string(kMaxDepth) + " levels");
  if (file.is_discarded()) throw Error("not JSON (truncated or damaged)");
  if (!file.is_object()) throw Error("not a JSON object");
  const auto format = file.find("format");
  if (format == file.end() || *format != kFormat) throw Error("not an analytics queue file");
  const auto version = file.find("version");
  if (version == file.end() || !IsInteger(*version) || *version != 1)
    throw Error("unknown version");
  const auto events = file.find("events");
  if (events == file.end() || !events->is_array()) throw Error("'events' is not a list");
  // Counts the list as written, unusable events included.
  if (events->size() > kMaxEvents)
    throw Error("more than " + std::to_string(kMaxEvents) + " events");
  Decoded out;
  out.events.reserve(events->size());
  for (std::size_t i = 0; i < events->size(); ++i) {
    const nlohmann::json& event = (*events)[i];
    if (std::string problem = EventProblem(event); !problem.empty()) {
      out.skipped.push_back("event " + std::to_string(i) + ": " + problem);
      continue;
    }
    out.events.push_back(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return out;
}

}  // namespace platform
