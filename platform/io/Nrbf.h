#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/io/IoError.h"

namespace platform::io {

// One value of the progress map: a 32-bit integer, a UTF-8 text, or null.
using SaveValue = std::variant<std::int32_t, std::string, std::monostate>;
// Ordered by key: the file's pair order carries no meaning, so none is kept.
using SaveMap = std::map<std::int32_t, SaveValue>;

// The MS-NRBF message that .NET's BinaryFormatter writes for a Dictionary<int, object>
// filled by Add in ascending key order: byte for byte what mono writes for the same
// dictionary. Throws std::invalid_argument for a text that is not valid UTF-8.
std::vector<std::byte> EncodeSaveMap(const SaveMap& map);

// Reads one such message and nothing else: the root must be that dictionary class with its
// comparer and pair array, keys Int32, values Int32, String or null. Type names are only
// compared, never resolved. Every count is checked against the bytes left. Bytes after the
// message end are ignored. Throws SaveFormatError naming the offset and what was expected.
SaveMap DecodeSaveMap(std::span<const std::byte> bytes);

}  // namespace platform::io
