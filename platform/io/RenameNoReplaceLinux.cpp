/*
 * Hands both paths to renameat2, where RENAME_NOREPLACE makes the kernel check and rename
 * together; relative paths start at the working directory.
 */
#include "platform/io/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace platform::io {

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

}  // namespace platform::io
