#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::content {

// Parses JSON text strictly: syntax errors and duplicate keys are ContentErrors naming the file
// and the line and column.
nlohmann::json ParseJsonStrict(const std::string& text, const std::string& fileName);
nlohmann::json ReadJsonFile(const std::filesystem::path& path, const std::string& displayName);

// Throws unless every key of `object` is one of `allowed`.
void ExpectOnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> allowed,
                    const struct ContentLocation& where);

}  // namespace platform::content
