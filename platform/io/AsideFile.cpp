/*
 * Sets files aside under free names beside the original, by moving or by copying, and prunes old
 * ones. Both ways number their candidate names from 1 and claim one with a call that fails if the
 * name exists, trying the next number on a collision; only the last-resort rename checks first.
 * Copying first searches the directory for an entry that already holds the content, so repeated
 * calls don't pile up duplicates. After a move or a new copy the directory is synced before the
 * path is returned. Pruning parses the same name pattern back into stamp and number, so the naming
 * and the parsing must change together.
 */
#include "platform/io/AsideFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/io/AtomicFile.h"
#include "platform/io/FileDescriptor.h"
#include "platform/io/RenameNoReplace.h"

namespace platform::io {
namespace {

// Enough for many set-aside copies within one stamp; beyond it something else is wrong.
constexpr int kNameAttempts = 1000;

// The first attempt has no number: "save.json" with suffix ".bad" gives "save.json.bad", and
// attempt 2 gives "save.json.bad-2".
std::filesystem::path Candidate(const std::filesystem::path& path, const std::string& suffix,
                                int attempt) {
  std::string name = path.filename().string();
  name.append(suffix);
  if (attempt > 1) name.append(1, '-').append(std::to_string(attempt));
  return path.parent_path() / name;
}

[[noreturn]] void ThrowAsideError(const std::string& action, const std::filesystem::path& from,
                                  const std::filesystem::path& to, int error) {
  ThrowIoError(action + " '" + from.string() + "' to", to, error);
}

// Uses lstat, so a dangling symbolic link counts as existing. Any failure other than ENOENT also
// counts as existing, so a name that can't be inspected is treated as taken rather than
// overwritten.
bool Exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The rename for file systems without RENAME_NOREPLACE. Returns false when `to` is taken.
bool MoveWithoutReplacingFallback(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  // link fails with EEXIST when the name is taken, so checking and claiming are one step, which
  // plain rename can't offer because it replaces its target.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) {
      // Saved first, because the unlink that takes back the new name may overwrite errno.
      const int error = errno;
      ::unlink(to.c_str());
      ThrowAsideError("move", from, to, error);
    }
    return true;
  }
  if (errno == EEXIST) return false;
  // No hard link to be had (a directory, or a file system without them): the last resort
  // checks the name first, leaving a window only another process could use.
  if (Exists(to)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowAsideError("move", from, to, errno);
  return true;
}

// An entry named `path` + `prefix` + ... that is already a copy of the file.
std::optional<std::filesystem::path> EarlierCopy(const std::filesystem::path& path,
                                                 const struct stat& original,
                                                 std::span<const std::byte> bytes,
                                                 const std::string& prefix) {
  const std::string start = path.filename().string() + prefix;
  std::error_code error;
  std::filesystem::directory_iterator it(DirectoryOf(path), error), end;
  // A directory that can't be listed ends the search as if nothing was found; the caller then
  // makes a new copy.
  for (; !error && it != end; it.increment(error)) {
    const std::filesystem::path entry = it->path();
    if (!entry.filename().string().starts_with(start)) continue;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // An earlier hard link needs no content comparison. The device is compared too, since inode
    // numbers are unique only within one file system.
    if (info.st_dev == original.st_dev && info.st_ino == original.st_ino) return entry;
    if (static_cast<std::uintmax_t>(info.st_size) != bytes.size()) continue;
    try {
      const auto content = ReadRegularFile(entry, bytes.size());
      if (content && std::equal(content->begin(), content->end(), bytes.begin(), bytes.end()))
        return entry;
    } catch (const IoError&) {
      // An unreadable entry is no copy; look on.
    }
  }
  return std::nullopt;
}

// Writes `bytes` to a new file `to`; returns false when `to` is taken.
bool WriteNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::span<const std::byte> bytes) {
  // O_EXCL makes creation fail on an existing name, even a symbolic link, so no other entry is
  // written through or truncated.
  const int raw = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (raw < 0) {
    if (errno == EEXIST) return false;
    ThrowAsideError("copy", from, to, errno);
  }
  FileDescriptor fd(raw);
  // From here the new name is ours, so any failure removes it; a partial file must not stay behind
  // looking like a copy.
  try {
    WriteAll(fd.get(), bytes, to);
    if (::fsync(fd.get()) != 0) ThrowIoError("sync", to, errno);
    if (const int error = fd.Close(); error != 0) ThrowIoError("close", to, error);
  } catch (...) {
    ::unlink(to.c_str());
    throw;
  }
  return true;
}

}  // namespace

std::filesystem::path MoveAside(const std::filesystem::path& path, const std::string& suffix) {
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const auto to = Candidate(path, suffix, attempt);
    bool moved = false;
    if (const int error = RenameNoReplace(path, to); error == 0) {
      moved = true;
    } else if (error == EEXIST) {
      continue;
    } else if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
      moved = MoveWithoutReplacingFallback(path, to);
    } else {
      ThrowAsideError("move", path, to, error);
    }
    if (!moved) continue;
    // If this throws, the move has already happened and the entry is no longer at its old path.
    SyncDirectory(DirectoryOf(path));
    return to;
  }
  // Reached only when every candidate name was taken, hence EEXIST with the last name tried.
  ThrowAsideError("move", path, Candidate(path, suffix, kNameAttempts), EEXIST);
}

AsideCopy KeepCopyAside(const std::filesystem::path& path, std::span<const std::byte> bytes,
                        const std::string& prefix, const std::string& stamp) {
  struct stat original {};
  if (::lstat(path.c_str(), &original) != 0) ThrowIoError("inspect", path, errno);
  if (auto earlier = EarlierCopy(path, original, bytes, prefix)) return {*earlier, true};

  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const auto to = Candidate(path, prefix + stamp, attempt);
    // A link through a symbolic link would keep the link, not the content.
    if (S_ISREG(original.st_mode)) {
      if (::link(path.c_str(), to.c_str()) == 0) {
        SyncDirectory(DirectoryOf(path));
        return {to, false};
      }
      // Only a taken name moves on to the next number; any other link failure falls through to
      // writing the bytes under the same name.
      if (errno == EEXIST) continue;
    }
    if (!WriteNewFile(path, to, bytes)) continue;
    SyncDirectory(DirectoryOf(path));
    return {to, false};
  }
  ThrowAsideError("copy", path, Candidate(path, prefix + stamp, kNameAttempts), EEXIST);
}

std::vector<std::filesystem::path> RemoveOldAsideEntries(const std::filesystem::path& path,
                                                         const std::string& prefix,
                                                         std::size_t keep) {
  struct Entry {
    std::string stamp;
    // Kept as a number so that "-10" sorts after "-2", which a text comparison would reverse. A
    // name without a number counts as 1, as in Candidate.
    unsigned long attempt = 1;
    std::filesystem::path path;
  };
  const std::string start = path.filename().string() + prefix;
  std::vector<Entry> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(DirectoryOf(path), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(start) || it->is_directory(ec)) continue;
    Entry entry{name.substr(start.size()), 1, it->path()};
    if (const auto dash = entry.stamp.rfind('-');
        // At most 9 digits: a number MoveAside could have made.
        dash != std::string::npos && dash + 1 < entry.stamp.size() &&
        entry.stamp.size() - dash <= 10 &&
        entry.stamp.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
      // For the remainder "S-12" the dash is at 1, so the attempt is 12 and the stamp becomes "S".
      // Nine digits fit even a 32-bit unsigned long, so stoul can't overflow.
      entry.attempt = std::stoul(entry.stamp.substr(dash + 1));
      entry.stamp.resize(dash);
    }
    entries.push_back(std::move(entry));
  }
  std::vector<std::filesystem::path> removed;
  if (entries.size() <= keep) return removed;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.attempt < b.attempt;
  });
  // Entries are sorted oldest first, so with 5 entries and `keep` 2 the indexes 0, 1 and 2 go. The
  // early return above guarantees `keep` is below the size, so the sum can't wrap.
  for (std::size_t i = 0; i + keep < entries.size(); ++i)
    if (::unlink(entries[i].path.c_str()) == 0) removed.push_back(entries[i].path);
  return removed;
}

}  // namespace platform::io
