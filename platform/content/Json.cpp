#include "platform/content/Json.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/content/ContentError.h"

namespace platform::content {

nlohmann::json ParseJsonStrict(const std::string& text, const std::string& fileName) {
  std::vector<std::set<std::string>> keys;
  std::string duplicate;
  auto callback = [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      keys.emplace_back();
    } else if (event == E::object_end) {
      if (!keys.empty()) keys.pop_back();
    } else if (event == E::key && !keys.empty() && duplicate.empty()) {
      const auto key = parsed.get<std::string>();
      if (!keys.back().insert(key).second) duplicate = key;
    }
    return true;
  };
  nlohmann::json result;
  try {
    result = nlohmann::json::parse(text, callback, true, false);
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column a designer can find.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const auto pos = what.find(": ");
    if (pos != std::string::npos) what = what.substr(pos + 2);
    throw ContentError(fileName + ": line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": invalid JSON: " + what);
  } catch (const nlohmann::json::exception& e) {
    // Other reader errors (a number too large for any number type) have no position.
    std::string what = e.what();
    const auto pos = what.find("] ");
    if (pos != std::string::npos) what = what.substr(pos + 2);
    throw ContentError(fileName + ": invalid JSON: " + what);
  }
  if (!duplicate.empty()) throw ContentError(fileName + ": duplicate key \"" + duplicate + "\"");
  return result;
}

nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(displayName + ": cannot be read (" + path.string() + ")");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ParseJsonStrict(ss.str(), displayName);
}

void ExpectOnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed,
                    const ContentLocation& where) {
  for (const auto& [key, value] : object.items()) {
    bool ok = false;
    for (const char* a : allowed)
      ok = ok || key == a;
    if (!ok) where.Fail("unknown key \"" + key + "\"");
  }
}

}  // namespace platform::content
