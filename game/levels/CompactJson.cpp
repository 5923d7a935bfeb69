/*
 * Turns JSON text into the layout of the level files by parsing it and writing it out again.
 * CompactJson hands the parsed root to Laid, which takes a value's single-line form from OneLine
 * and either keeps it or breaks the value into lines, calling itself for the members. Number and
 * String spell the leaves. No state is kept between calls, and object members stay in source order
 * because the parser's type is ordered_json.
 */
#include "game/levels/CompactJson.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvo::Vantor::Levels {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kWidth = 110;

// fmt prints 2.0 as "2", which would read back as an integer, so ".0" is added; 1e+20 already
// shows its kind by the 'e'. The finite check comes first because "inf" would otherwise become
// "inf.0".
std::string Number(double v) {
  if (!std::isfinite(v)) throw std::invalid_argument("a number that is not finite");
  std::string text = fmt::format("{}", v);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string String(const std::string& s, bool asciiOnly) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else if (c >= 0x80 && asciiOnly) {
      // Decode one UTF-8 sequence (the JSON reader has checked it) and escape it, as a pair of
      // surrogates above the basic plane.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      // The mask keeps the lead byte's payload: E2 82 AC has extra 2, so E2 & 0F gives 2, and the
      // next two bytes make it 0x82 and then 0x20AC.
      std::uint32_t cp = c & (0x3F >> extra);
      while (extra-- > 0 && i + 1 < s.size())
        cp = (cp << 6) | (s[++i] & 0x3F);
      if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
        cp -= 0x10000;
        out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
      } else {
        out += fmt::format("\\u{:04x}", cp);
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Columns are counted in characters, not bytes.
std::size_t Columns(const std::string& s) {
  std::size_t n = 0;
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string OneLine(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        out += (first ? "" : ", ") + String(key, false) + ": " + OneLine(item);
        first = false;
      }
      return out + "}";
    }
    case Json::value_t::array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + OneLine(v[i]);
      return out + "]";
    }
    case Json::value_t::string:
      return String(v.get_ref<const std::string&>(), false);
    case Json::value_t::number_float:
      return Number(v.get<double>());
    default:
      return v.dump();
  }
}

// `column` is where the value starts, after indent and key, so a value starting at 10 with 100
// characters just fits in 110; a comma after it is not counted. Keys of a broken object are
// escaped to ASCII, while one-line text keeps its characters.
std::string Laid(const Json& v, int depth, std::size_t column) {
  std::string one = OneLine(v);
  const bool structured = v.is_structured() && !v.empty();
  const bool flat = v.is_array() && std::none_of(v.begin(), v.end(),
                                                 [](const Json& e) { return e.is_structured(); });
  if (!structured || flat || column + Columns(one) <= kWidth) return one;
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string outer(static_cast<std::size_t>(depth) * 2, ' ');
  std::string out;
  if (v.is_object()) {
    out = "{\n";
    bool first = true;
    for (const auto& [key, item] : v.items()) {
      const std::string prefix = String(key, true) + ": ";
      out += (first ? "" : ",\n") + inner + prefix +
             Laid(item, depth + 1, Columns(inner) + Columns(prefix));
      first = false;
    }
    return out + "\n" + outer + "}";
  }
  out = "[\n";
  for (std::size_t i = 0; i < v.size(); ++i)
    out += (i ? ",\n" : "") + inner + Laid(v[i], depth + 1, inner.size());
  return out + "\n" + outer + "]";
}

}  // namespace

std::string CompactJson(const std::string& json) {
  const Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded()) throw std::invalid_argument("not JSON");
  return Laid(document, 0, 0);
}

}  // namespace tarvo::Vantor::Levels
