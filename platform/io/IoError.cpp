/*
 * Builds the exception messages for failed system calls and malformed save data.
 */
#include "platform/io/IoError.h"

#include <cstring>

namespace platform::io {

// `error` is an errno value passed in by the caller, since later calls may overwrite errno.
void ThrowIoError(const std::string& action, const std::filesystem::path& path, int error) {
  throw IoError("cannot " + action + " '" + path.string() + "': " + std::strerror(error));
}

SaveFormatError::SaveFormatError(std::size_t offset, const std::string& what)
    : std::runtime_error("invalid save data at byte " + std::to_string(offset) + ": " + what),
      offset_(offset) {}

}  // namespace platform::io
