#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/ContentError.h"

namespace platform::content {

// The deepest nesting of arrays and objects a content document may have. Real content nests
// under 20 levels; the bound keeps every recursive walk over a document (copies, the object
// tree and what is built from it) far inside a loader thread's stack.
inline constexpr std::size_t kMaxJsonNesting = 100;

// Far above any content file (the largest shipped is under 200 KB, a spline at the reader's
// limits under 20 MB), low enough that a stray huge file is refused before it is read.
inline constexpr std::size_t kMaxContentFileBytes = 64 * 1024 * 1024;

// Parses JSON text strictly: syntax errors, duplicate keys and nesting deeper than
// kMaxJsonNesting are ContentErrors naming the file and the line and column. The time taken
// grows with the length of the text. Once `cancel` reads true the reading stops with a
// ContentError.
nlohmann::json ParseJsonStrict(const std::string& text, const std::string& fileName,
                               const std::atomic<bool>* cancel = nullptr);

// For readers that parse JSON text in a way of their own: throws ContentError naming the line
// and column where arrays and objects first nest deeper than kMaxJsonNesting.
void CheckJsonNesting(const std::string& text, const std::string& fileName);

// The bytes of a content file: only a regular file of at most `maxBytes`, opened without
// blocking, so a FIFO or a device is refused at once rather than waited on. Throws ContentError
// starting with `displayName`: missing, not a regular file, too large, or unreadable.
std::vector<std::byte> ReadContentFile(const std::filesystem::path& path,
                                       const std::string& displayName,
                                       std::size_t maxBytes = kMaxContentFileBytes);

// ReadContentFile, then ParseJsonStrict.
nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName,
                            const std::atomic<bool>* cancel = nullptr);

// How an error message names the kind of a JSON value ("a text", "an integer", …).
std::string JsonKindName(const nlohmann::json& value);

// Throws unless every key of `object` is one of `allowed`.
void ExpectOnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed,
                    const ContentLocation& where);

}  // namespace platform::content
