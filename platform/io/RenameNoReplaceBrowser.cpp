#include "platform/io/RenameNoReplace.h"

#include <cerrno>

namespace platform::io {

// The browser's file system has no rename that refuses to replace.
int RenameNoReplace(const std::filesystem::path&, const std::filesystem::path&) {
  return ENOSYS;
}

}  // namespace platform::io
