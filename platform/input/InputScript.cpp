/*
 * Converts between input events and their text form, one JSON object per line. ReadInputScript
 * loads a file and passes its bytes to ParseInputScript, which makes a LineReader for each line
 * that is not blank, checks the fields, the time order and which pointers are down, and throws
 * InputScriptError at the first mistake, so a caller gets the whole script or nothing.
 * FormatInputScriptLine goes the opposite way. Its field names and kind words must stay in step
 * with those the parser accepts, or recordings would stop loading.
 */
#include "platform/input/InputScript.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/content/Json.h"
#include "platform/core/FloatText.h"
#include "platform/io/AtomicFile.h"

namespace platform::input {
namespace {

using Json = nlohmann::json;

std::string Describe(const std::string& file, int line, const std::string& field,
                     const std::string& problem) {
  std::string s = file + ": line " + std::to_string(line);
  if (!field.empty()) s += ": field '" + field + "'";
  return s + ": " + problem;
}

const char* KindName(InputEventKind kind) {
  switch (kind) {
    case InputEventKind::Down:
      return "down";
    case InputEventKind::Drag:
      return "drag";
    case InputEventKind::Up:
      return "up";
    case InputEventKind::Key:
      return "key";
  }
  return "?";
}

const char* KeyName(KeyCode key) {
  switch (key) {
    case KeyCode::Back:
      return "back";
  }
  return "?";
}

// Reads one script line; knows the line number and the pointers held down so far.
class LineReader {
 public:
  LineReader(const std::string& file, int line) : file_(file), line_(line) {}

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw InputScriptError(file_, line_, field, problem);
  }

  Json Parse(std::string_view text) const {
    // Duplicate keys would silently keep one value; a script with two "x" is a mistake.
    std::vector<std::string> keys;
    std::string duplicate;
    auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
      // At a key event, depth 1 means the outermost object, so keys inside nested values are not
      // compared.
      if (event == Json::parse_event_t::key && depth == 1) {
        const auto& key = parsed.get_ref<const std::string&>();
        for (const auto& k : keys)
          if (k == key && duplicate.empty()) duplicate = key;
        keys.push_back(key);
      }
      return true;
    };
    Json value;
    try {
      // The last two arguments make errors throw and keep comments illegal.
      value = Json::parse(text.begin(), text.end(), callback, true, false);
    } catch (const Json::parse_error& e) {
      std::string what = e.what();
      // Cuts the library's tag and position. Its line number counts within this one line of text,
      // so it would contradict the script line that Fail reports.
      const auto pos = what.find(": ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      Fail("", "invalid JSON: " + what);
    } catch (const Json::out_of_range& e) {
      // A number beyond every number type (1e999) is the value of the field read last.
      if (e.id == 406 && !keys.empty()) Fail(keys.back(), "must be a finite number");
      std::string what = e.what();
      const auto pos = what.find("] ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      Fail("", "invalid JSON: " + what);
    } catch (const Json::exception& e) {
      std::string what = e.what();
      const auto pos = what.find("] ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      Fail("", "invalid JSON: " + what);
    }
    // Reported only after the parse, so a syntax error further along the line takes precedence.
    if (!duplicate.empty()) Fail(duplicate, "appears twice");
    if (!value.is_object()) Fail("", "expected an object, got " + content::JsonKindName(value));
    return value;
  }

  const Json& Require(const Json& object, const char* field) const {
    const auto it = object.find(field);
    if (it == object.end()) Fail(field, "missing");
    return *it;
  }

  double Number(const Json& object, const char* field) const {
    const Json& v = Require(object, field);
    // A null, which FormatInputScriptLine writes for a value that is not finite, is turned away
    // here.
    if (!v.is_number()) Fail(field, "expected a number, got " + content::JsonKindName(v));
    const double d = v.get<double>();
    if (!std::isfinite(d)) Fail(field, "must be a finite number");
    return d;
  }

  float Pixels(const Json& object, const char* field) const {
    const double d = Number(object, field);
    // Narrowing can lose a value that passed as a double: 1e39 exceeds the largest float, about
    // 3.4e38, so finiteness is tested again.
    const auto f = static_cast<float>(d);
    if (!std::isfinite(f)) Fail(field, "must be a finite number of pixels");
    return f;
  }

  int Integer(const Json& object, const char* field) const {
    const Json& v = Require(object, field);
    // A number written with a fraction or exponent, even 1.0, is a float to the library and is
    // refused.
    if (!v.is_number_integer()) Fail(field, "expected an integer, got " + content::JsonKindName(v));
    // Large unsigned values are tested before the signed read, which would wrap them:
    // 18446744073709551615 would turn into -1 and pass as a pointer id.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      Fail(field, "integer " + v.dump() + " is out of range");
    const auto s = v.get<std::int64_t>();
    if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max())
      Fail(field, "integer " + v.dump() + " is out of range");
    return static_cast<int>(s);
  }

  const std::string& Text(const Json& object, const char* field) const {
    const Json& v = Require(object, field);
    if (!v.is_string()) Fail(field, "expected a text, got " + content::JsonKindName(v));
    return v.get_ref<const std::string&>();
  }

  // Extra fields are errors, so a misspelt or misplaced name, such as "x" in a key event, is
  // reported instead of ignored.
  void OnlyFields(const Json& object, std::initializer_list<const char*> allowed,
                  const char* kind) const {
    for (const auto& [key, value] : object.items()) {
      bool ok = false;
      for (const char* a : allowed)
        ok = ok || key == a;
      if (!ok) Fail(key, std::string("not a field of a \"") + kind + "\" event");
    }
  }

 private:
  // Held by reference: the name must outlive the reader, which ParseInputScript makes anew for
  // each line.
  const std::string& file_;
  int line_;
};

struct HeldPointer {
  int pointerId;
  int line;
};

}  // namespace

// The base class is initialized first, so Describe still sees file and field before the members
// move from them.
InputScriptError::InputScriptError(std::string file, int line, std::string field,
                                   const std::string& problem)
    : std::runtime_error(Describe(file, line, field, problem)),
      file_(std::move(file)),
      line_(line),
      field_(std::move(field)) {}

std::vector<InputEvent> ParseInputScript(std::string_view text, const std::string& fileName) {
  std::vector<InputEvent> events;
  std::vector<HeldPointer> held;
  double previousTime = 0.0;
  int lineNumber = 0;
  std::size_t start = 0;
  // With <=, a text that ends in a newline gets one last empty line, on which the blank test below
  // breaks off. Without a final newline, start becomes size + 1 and the loop stops. An empty text
  // yields no events.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // The \r lets an empty line with a Windows ending count as blank. Blank lines still advance
    // lineNumber, so errors name the line an editor shows.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
      if (end == text.size()) break;
      continue;
    }

    const LineReader reader(fileName, lineNumber);
    const Json object = reader.Parse(line);
    InputEvent event;
    event.time = reader.Number(object, "time");
    if (event.time < 0.0) reader.Fail("time", "must not be negative");
    // Equal times are allowed, and such events keep their file order.
    if (event.time < previousTime) {
      std::ostringstream what;
      // Enough digits that two different times do not print alike, as they could with the default
      // of 6.
      what.precision(std::numeric_limits<double>::max_digits10);
      what << "goes backwards (" << event.time << " after " << previousTime << ")";
      reader.Fail("time", what.str());
    }
    previousTime = event.time;

    // A reference into object, which therefore has to live until the end of this pass.
    const std::string& kind = reader.Text(object, "kind");
    if (kind == "down") {
      event.kind = InputEventKind::Down;
    } else if (kind == "drag") {
      event.kind = InputEventKind::Drag;
    } else if (kind == "up") {
      event.kind = InputEventKind::Up;
    } else if (kind == "key") {
      event.kind = InputEventKind::Key;
    } else {
      reader.Fail("kind", "unknown kind \"" + kind + "\" (expected down, drag, up or key)");
    }

    if (event.kind == InputEventKind::Key) {
      reader.OnlyFields(object, {"time", "kind", "key"}, "key");
      const std::string& key = reader.Text(object, "key");
      if (key != "back") reader.Fail("key", "unknown key \"" + key + "\" (expected back)");
      event.key = KeyCode::Back;
      event.pointerId = 0;
      events.push_back(event);
      continue;
    }

    reader.OnlyFields(object, {"time", "kind", "pointer", "x", "y"}, kind.c_str());
    event.pointerId = reader.Integer(object, "pointer");
    event.position = {reader.Pixels(object, "x"), reader.Pixels(object, "y")};
    auto it = held.begin();
    while (it != held.end() && it->pointerId != event.pointerId)
      ++it;
    if (event.kind == InputEventKind::Down) {
      if (it != held.end())
        reader.Fail("pointer", "pointer " + std::to_string(event.pointerId) +
                                   " is already down (since line " + std::to_string(it->line) +
                                   ")");
      held.push_back({event.pointerId, lineNumber});
    } else {
      if (it == held.end())
        reader.Fail("pointer", "pointer " + std::to_string(event.pointerId) + " is not down");
      // Frees the id for a later down. Pointers still held when the text ends are no error.
      if (event.kind == InputEventKind::Up) held.erase(it);
    }
    events.push_back(event);
  }
  return events;
}

std::vector<InputEvent> ReadInputScript(const std::filesystem::path& path) {
  std::optional<std::vector<std::byte>> bytes;
  // An IoError is rethrown as a runtime_error that says the input script was the file at fault; an
  // empty result is reported below as a missing file.
  try {
    bytes = io::ReadRegularFile(path, kMaxInputScriptBytes);
  } catch (const io::IoError& e) {
    throw std::runtime_error(std::string("the input script cannot be used: ") + e.what());
  }
  if (!bytes) throw std::runtime_error("cannot read '" + path.string() + "': no such input script");
  return ParseInputScript(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path.string());
}

// Writes no newline and no terminator, so callers go by the returned length. The put helper copies
// without looking at last, so buffer needs room for kMaxInputScriptLineLength chars and that
// constant must cover the longest line. A back key at 1.5 seconds gives {"time": 1.5, "kind":
// "key", "key": "back"}.
std::size_t FormatInputScriptLine(const InputEvent& event, char* buffer) {
  char* out = buffer;
  char* const last = buffer + kMaxInputScriptLineLength;
  auto put = [&](const char* s) {
    const std::size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    out += n;
  };
  auto number = [&](auto value) {
    if constexpr (std::is_floating_point_v<decltype(value)>) {
      // Values no reader accepts are written as null, so the line fails to load loudly.
      if (!std::isfinite(value)) {
        put("null");
        return;
      }
    }
    if constexpr (std::is_floating_point_v<decltype(value)>)
      out = platform::ShortestText(out, last, value);
    else
      out = std::to_chars(out, last, value).ptr;
  };
  put("{\"time\": ");
  number(event.time);
  put(", \"kind\": \"");
  put(KindName(event.kind));
  put("\"");
  if (event.kind == InputEventKind::Key) {
    put(", \"key\": \"");
    put(KeyName(event.key));
    put("\"}");
  } else {
    put(", \"pointer\": ");
    number(event.pointerId);
    put(", \"x\": ");
    number(event.position.x);
    put(", \"y\": ");
    number(event.position.y);
    put("}");
  }
  return static_cast<std::size_t>(out - buffer);
}

std::string FormatInputScriptLine(const InputEvent& event) {
  char buffer[kMaxInputScriptLineLength];
  return std::string(buffer, FormatInputScriptLine(event, buffer));
}

}  // namespace platform::input
