/*
 * Reads a save file and sorts the outcome into a state that tells the caller whether the file may
 * be replaced. ReadSaveFile fetches the bytes, decodes them and lets RemoveUnusableKnownValues
 * drop entries whose known key holds a value that Unusable rejects. Dropped entries are returned
 * with a printable form of the old value from DescribeSaveValue. Read and decode failures become a
 * state and a problem text instead of reaching the caller as exceptions.
 */
#include "commons/data/SaveFileReader.h"

#include <cstdio>
#include <string_view>
#include <variant>

#include "commons/data/CommonData.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/IoError.h"

namespace tarvo::Commons::Data {
namespace {

// Counted in bytes of the stored text, before escaping makes it longer.
constexpr std::size_t kShownTextBytes = 60;

// A function-local static, built on first use and returned by reference so the setter can replace
// it.
std::function<void(std::span<const std::byte>)>& AfterReadHook() {
  static std::function<void(std::span<const std::byte>)> hook;
  return hook;
}

// A name the player lookup may take as a resource path of its own: nothing that climbs out
// of the templates or into a folder, no control bytes.
bool PlainTemplateName(const std::string& name) {
  if (name.empty() || name.find_first_not_of(" \t") == std::string::npos) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  // Refused anywhere in the name, so "a..b" fails as well.
  if (name.find("..") != std::string::npos) return false;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as a signed char, 0xC3 would be -61
  // and count as a control byte.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Without an installed check every name passes. A check that throws counts as a missing template,
// so the value is dropped and the rest of the file still loads.
bool TemplateExists(const PlayerTemplateCheck& check, const std::string& name) {
  if (!check) return true;
  try {
    return check(name);
  } catch (...) {
    return false;
  }
}

// Why `value` cannot be used under `key`, or empty when it can (or the key is not known).
std::string Unusable(std::int32_t key, const platform::io::SaveValue& value,
                     const PlayerTemplateCheck& check) {
  // The returned text completes the log line: a level index of -1 is reported as "holds -1, not an
  // integer of at least 0".
  switch (key) {
    case CommonData::LevelIndex: {
      const auto* index = std::get_if<std::int32_t>(&value);
      return index != nullptr && *index >= 0 ? "" : "an integer of at least 0";
    }
    case CommonData::SoftCurrency:
      return std::holds_alternative<std::int32_t>(value) ? "" : "an integer";
    case CommonData::Player: {
      const auto* name = std::get_if<std::string>(&value);
      // The plain-name test runs first, so the installed check is never called with a name that
      // has a path part.
      return name != nullptr && PlainTemplateName(*name) && TemplateExists(check, *name)
                 ? ""
                 : "the name of a player template";
    }
    // Values under other keys are left alone, so they survive a load followed by a save.
    default:
      return "";
  }
}

}  // namespace

std::string DescribeSaveValue(const platform::io::SaveValue& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return "null";
  std::string_view shown(*text);
  bool shortened = false;
  if (shown.size() > kShownTextBytes) {
    // shown[cut] is the first byte left out. If a two-byte character sits at bytes 59 and 60, byte
    // 60 is a continuation byte, so cut drops to 59 and the character is left out whole.
    std::size_t cut = kShownTextBytes;
    // Never end inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
      --cut;
    shown = shown.substr(0, cut);
    shortened = true;
  }
  std::string out = "\"";
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaped so that the closing quote of the description stays unambiguous.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for a backslash, x, two hex digits and the terminator. A line feed becomes \x0A,
      // which keeps the log entry on one line.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  // The count is that of the full text, so a shortened 100-byte value ends in "... (100 bytes)".
  out += shortened ? "\"... (" + std::to_string(text->size()) + " bytes)" : "\"";
  return out;
}

std::vector<UnusableValue> RemoveUnusableKnownValues(platform::io::SaveMap& map,
                                                     const PlayerTemplateCheck& check) {
  std::vector<UnusableValue> removed;
  // No increment in the header: a kept entry advances the iterator, and an erased one gets the
  // next position from erase.
  for (auto it = map.begin(); it != map.end();) {
    std::string expected = Unusable(it->first, it->second, check);
    if (expected.empty()) {
      ++it;
      continue;
    }
    // The description must be made before the erase, which destroys the value it reads.
    removed.push_back({it->first, DescribeSaveValue(it->second), std::move(expected)});
    it = map.erase(it);
  }
  return removed;
}

SaveFileReading ReadSaveFile(const std::filesystem::path& path, const PlayerTemplateCheck& check) {
  SaveFileReading reading;
  try {
    auto bytes = platform::io::ReadRegularFile(path, kMaxSaveFileBytes);
    // Without bytes the reading goes back just as constructed.
    if (!bytes) return reading;
    // Runs before decoding, and anything it throws ends up in the outer handlers like a read
    // failure.
    if (const auto& hook = AfterReadHook()) hook(*bytes);
    // The inner try ties Corrupt to decoding alone. The distinction matters because the store
    // moves a corrupt file aside but leaves an unreadable one in place.
    try {
      reading.map = platform::io::DecodeSaveMap(*bytes);
    } catch (const platform::io::SaveFormatError& e) {
      reading.state = SaveFileState::Corrupt;
      reading.problem = e.what();
      return reading;
    }
    reading.unusable = RemoveUnusableKnownValues(reading.map, check);
    // Moved out after decoding is done; the store needs the original bytes if it has to keep a
    // copy.
    reading.bytes = std::move(*bytes);
    reading.state = SaveFileState::Loaded;
  } catch (const platform::io::NotRegularFileError& e) {
    reading.state = SaveFileState::Unsuitable;
    reading.problem = e.what();
  } catch (const platform::io::FileTooLargeError& e) {
    reading.state = SaveFileState::Unsuitable;
    reading.problem = e.what();
  } catch (const std::exception& e) {
    // The failure may come after the map was filled, for instance while unusable values are being
    // collected, so the half-built reading is replaced whole.
    reading = SaveFileReading{};
    reading.state = SaveFileState::Unreadable;
    reading.problem = e.what();
  } catch (...) {
    reading = SaveFileReading{};
    reading.state = SaveFileState::Unreadable;
    reading.problem = "an unexpected error";
  }
  return reading;
}

namespace testing {
// The hook stays for all later reads until it is replaced; an empty function turns it off.
void SetAfterReadHook(std::function<void(std::span<const std::byte> bytes)> hook) {
  AfterReadHook() = std::move(hook);
}
}  // namespace testing

}  // namespace tarvo::Commons::Data
