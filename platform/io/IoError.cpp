#include "platform/io/IoError.h"

namespace platform::io {

SaveFormatError::SaveFormatError(std::size_t offset, const std::string& what)
    : std::runtime_error("invalid save data at byte " + std::to_string(offset) + ": " + what),
      offset_(offset) {}

}  // namespace platform::io
