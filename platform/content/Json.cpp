#include "platform/content/Json.h"

#include <optional>
#include <vector>

#include "platform/content/ContentError.h"
#include "platform/io/AtomicFile.h"

namespace platform::content {
namespace {

using Json = nlohmann::json;

// Builds the document from the reader's events, so a duplicate key is found by one lookup in
// the object being filled (the library's own filtering parser rescans the enclosing container at
// the end of every object, which costs time in the square of the siblings).
class StrictBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit StrictBuilder(const std::atomic<bool>* cancel) : cancel_(cancel) {}

  bool null() override { return Put(Json(nullptr)); }
  bool boolean(bool value) override { return Put(Json(value)); }
  bool number_integer(number_integer_t value) override { return Put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Put(Json(value)); }
  bool string(string_t& value) override { return Put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return Put(Json::binary(value)); }

  bool start_object(std::size_t) override {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      cancelled = true;
      return false;
    }
    return Open(Json::object());
  }
  bool key(string_t& name) override {
    if (!duplicate.empty()) return true;
    Json& object = *stack_.back();
    if (object.contains(name)) {
      // Reported once the whole text is read, as syntax errors come first; nothing more is built.
      duplicate = name;
      return true;
    }
    slot_ = &object[std::move(name)];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    errorPosition = position;
    errorId = error.id;
    errorWhat = error.what();
    return false;
  }

  Json root;
  std::string duplicate;
  bool cancelled = false;
  bool tooDeep = false;
  int errorId = 0;
  std::size_t errorPosition = 0;
  std::string errorWhat;

 private:
  // Where the next value goes: the root, an array's end, or the slot of the key just read.
  Json* Place(Json&& value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool Put(Json&& value) {
    if (duplicate.empty()) Place(std::move(value));
    return true;
  }
  bool Open(Json&& container) {
    if (++depth_ > kMaxJsonNesting) {
      tooDeep = true;
      return false;
    }
    if (duplicate.empty()) stack_.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    --depth_;
    if (duplicate.empty()) stack_.pop_back();
    return true;
  }

  const std::atomic<bool>* cancel_;
  std::vector<Json*> stack_;  // the open containers, innermost last
  Json* slot_ = nullptr;
  std::size_t depth_ = 0;  // containers open, also after a duplicate key stopped the building
};

// The byte offset of the bracket that opens the first container nested deeper than `limit`.
std::size_t OffsetTooDeep(const std::string& text, std::size_t limit) {
  std::size_t depth = 0;
  bool inText = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

// "line L, column C" of a byte offset, as a designer's editor counts them.
std::string LineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

void CheckJsonNesting(const std::string& text, const std::string& fileName) {
  const std::size_t offset = OffsetTooDeep(text, kMaxJsonNesting);
  if (offset == text.size()) return;
  throw ContentError(fileName + ": " + LineAndColumn(text, offset) +
                     ": arrays and objects nest deeper than " + std::to_string(kMaxJsonNesting) +
                     " levels");
}

nlohmann::json ParseJsonStrict(const std::string& text, const std::string& fileName,
                               const std::atomic<bool>* cancel) {
  StrictBuilder builder(cancel);
  const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, true, false);
  if (builder.cancelled) throw ContentError(fileName + ": reading was cancelled");
  if (builder.tooDeep) CheckJsonNesting(text, fileName);
  if (!ok) {
    std::string what = builder.errorWhat;
    if (builder.errorId / 100 == 1) {
      // A syntax error: turn the byte offset into a line and column a designer can find.
      const auto pos = what.find(": ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      throw ContentError(fileName + ": " + LineAndColumn(text, builder.errorPosition) +
                         ": invalid JSON: " + what);
    }
    // Other reader errors (a number too large for any number type) have no position.
    const auto pos = what.find("] ");
    if (pos != std::string::npos) what = what.substr(pos + 2);
    throw ContentError(fileName + ": invalid JSON: " + what);
  }
  if (!builder.duplicate.empty())
    throw ContentError(fileName + ": duplicate key \"" + builder.duplicate + "\"");
  return std::move(builder.root);
}

std::vector<std::byte> ReadContentFile(const std::filesystem::path& path,
                                       const std::string& displayName, std::size_t maxBytes) {
  std::optional<std::vector<std::byte>> bytes;
  try {
    bytes = io::ReadRegularFile(path, maxBytes);
  } catch (const std::exception& e) {
    // The reader's message names the path and says what the file is or why it failed.
    throw ContentError(displayName + ": " + e.what());
  }
  if (!bytes)
    throw ContentError(displayName + ": cannot open: no such file (" + path.string() + ")");
  return std::move(*bytes);
}

nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName,
                            const std::atomic<bool>* cancel) {
  const std::vector<std::byte> bytes = ReadContentFile(path, displayName);
  return ParseJsonStrict(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         displayName, cancel);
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
