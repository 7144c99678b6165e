#include "platform/files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/file_checks.h"
#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/files/sibling_names.h"

namespace crl::platform {
namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  return type != std::filesystem::file_type::none && type != std::filesystem::file_type::not_found;
}

void Discard(const std::filesystem::path& path) {
  unlink(path.c_str());
}

// Something stands at the path, a dangling symbolic link included.
bool Occupied(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

enum class NoReplaceRename { kDone, kTaken, kFailed };

NoReplaceRename RenameWithoutReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return NoReplaceRename::kDone;
  }
  if (errno == EEXIST) return NoReplaceRename::kTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return NoReplaceRename::kFailed;
  // A file system without the flag: a hard link does not replace either.
  if (link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? NoReplaceRename::kTaken : NoReplaceRename::kFailed;
  }
  unlink(from.c_str());
  return NoReplaceRename::kDone;
}

// The rename of an already flushed file, made durable by flushing its folder.
bool RenameDurably(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec) && !ec) return false;
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  return SyncFolderOf(target);
}

// Copies `source` to `temporary` and renames the copy over `destination`, so that the
// destination holds its old content or the whole copy at every moment. The temporary file does
// not stay when this fails.
bool CopyThroughTemporary(const std::filesystem::path& source,
                          const std::filesystem::path& temporary,
                          const std::filesystem::path& destination) {
  if (temporary.empty()) return false;
  if (CopyFileFlushed(source, temporary) && RenameDurably(temporary, destination)) return true;
  Discard(temporary);
  return false;
}

// The backup is what the JSON files fall back on, so a kill at any moment must leave the
// previous backup or the new one, whole, never a cut-off or missing one.
bool RefreshBackup(const std::filesystem::path& target, const std::filesystem::path& backup) {
  return CopyThroughTemporary(target, UniqueTemporarySiblingPath(target), backup);
}

bool CopyContent(int from, int to) {
  char buffer[kCopyBlock];
  for (;;) {
    const auto n = ReadUpTo(from, buffer, sizeof buffer);
    if (!n) return false;
    if (*n == 0) return true;
    if (!WriteAll(to, std::string_view(buffer, *n))) return false;
  }
}

}  // namespace

bool MoveReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  return FlushFileToDisk(source) && RenameDurably(source, target);
}

bool CopyFileFlushed(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
  }
  UniqueFd from = OpenRegularFile(source, O_RDONLY);
  if (!from.valid()) return false;
  struct stat source_stat {};
  if (fstat(from.get(), &source_stat) != 0) return false;
  // Copying a file onto itself is refused: the target's name is replaced before the copy, which
  // would take the source with it.
  struct stat target_stat {};
  if (stat(target.c_str(), &target_stat) == 0 && target_stat.st_dev == source_stat.st_dev &&
      target_stat.st_ino == source_stat.st_ino) {
    return false;
  }
  UniqueFd to = CreateFileReplacingName(target, 0600);
  if (!to.valid()) return false;
  if (!CopyContent(from.get(), to.get())) return false;
  fchmod(to.get(), source_stat.st_mode & 07777);
  const bool flushed = SyncFile(to.get());
  return to.Close() && flushed;
}

bool WriteFileWithBackup(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path temporary = UniqueTemporarySiblingPath(target);
  if (temporary.empty()) return false;
  UniqueFd fd = CreateFileReplacingName(temporary);
  if (!fd.valid()) return false;
  const bool written = WriteAll(fd.get(), bytes) && SyncFile(fd.get());
  if (!fd.Close() || !written) {
    Discard(temporary);
    return false;
  }

  if (FilesEqual(temporary, target)) {
    Discard(temporary);
    return true;
  }
  if (Exists(target) && !RefreshBackup(target, BackupPathOf(target))) {
    Discard(temporary);
    return false;
  }
  if (!MoveReplaceFile(temporary, target)) {
    Discard(temporary);
    return false;
  }
  return true;
}

bool CommitTemporaryFile(const std::filesystem::path& temporary,
                         const std::filesystem::path& target, const std::filesystem::path& backup) {
  if (!FlushFileToDisk(temporary)) {
    Discard(temporary);
    return false;
  }
  if (FilesEqual(temporary, target)) {
    RemoveFile(temporary);
    return true;
  }
  if (Exists(target) && !RefreshBackup(target, backup)) {
    Discard(temporary);
    return false;
  }
  if (!MoveReplaceFile(temporary, target)) {
    RemoveFile(temporary);
    return false;
  }
  return true;
}

bool ReplaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  return CopyThroughTemporary(source, UniqueRecoveryPath(target), target);
}

std::filesystem::path CopyFileToFreeName(const std::filesystem::path& source,
                                         std::span<const std::filesystem::path> names,
                                         const std::filesystem::path& owner) {
  // Names already taken cost nothing; the copy is only paid for when one looks free.
  std::size_t next = 0;
  while (next < names.size() && Occupied(names[next]))
    ++next;
  if (next == names.size()) return {};
  const std::filesystem::path temporary = UniqueTemporarySiblingPath(owner);
  if (temporary.empty()) return {};
  if (!CopyFileFlushed(source, temporary)) {
    Discard(temporary);
    return {};
  }
  for (; next < names.size(); ++next) {
    const NoReplaceRename outcome = RenameWithoutReplacing(temporary, names[next]);
    if (outcome == NoReplaceRename::kDone) {
      SyncFolderOf(names[next]);
      return names[next];
    }
    if (outcome == NoReplaceRename::kFailed) break;  // no other name would fare better
  }
  Discard(temporary);
  return {};
}

}  // namespace crl::platform
