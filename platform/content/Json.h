#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::content {

// Parses JSON text strictly: syntax errors and duplicate keys are ContentErrors naming the file
// and the line and column. The time taken grows with the length of the text. Once `cancel`
// reads true the reading stops with a ContentError.
nlohmann::json ParseJsonStrict(const std::string& text, const std::string& fileName,
                               const std::atomic<bool>* cancel = nullptr);
nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName,
                            const std::atomic<bool>* cancel = nullptr);

// How an error message names the kind of a JSON value ("a text", "an integer", …).
std::string JsonKindName(const nlohmann::json& value);

// Throws unless every key of `object` is one of `allowed`.
void ExpectOnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed,
                    const struct ContentLocation& where);

}  // namespace platform::content
