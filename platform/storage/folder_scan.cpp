#include "platform/storage/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using std::filesystem::file_time_type;

static_assert(std::is_same_v<file_time_type::duration, std::chrono::nanoseconds>);

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Closes the listing when the scan ends, however it ends.
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::filesystem::path& folder) : dir_(::opendir(folder.c_str())) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  bool is_open() const { return dir_ != nullptr; }
  int fd() const { return ::dirfd(dir_); }

  // The next entry other than "." and ".."; nothing at the end of the listing and when reading
  // it failed (`failed` is then set). A failed read ends the scan instead of escaping as an
  // exception: the listing's position can no longer be trusted.
  const dirent* Next(bool& failed) {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) failed = true;
        return nullptr;
      }
      if (!IsDotEntry(entry->d_name)) return entry;
    }
  }

 private:
  DIR* dir_;
};

// The last-write time on the standard library's file clock; the smallest value when it lies
// outside the clock's range (the clock spans about 1882 to 2466).
file_time_type FileTimeOf(const struct timespec& time) {
  const std::int64_t unix_epoch =
      std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>{})
          .time_since_epoch()
          .count();
  std::int64_t ticks = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(time.tv_sec), 1000000000, &ticks) ||
      __builtin_add_overflow(ticks, static_cast<std::int64_t>(time.tv_nsec), &ticks) ||
      __builtin_add_overflow(ticks, unix_epoch, &ticks)) {
    return file_time_type::min();
  }
  return file_time_type(file_time_type::duration(ticks));
}

bool IsValidUtf8(std::string_view text) {
  return NarrowText(WidenText(text)) == text;
}

enum class EntryOutcome { Listed, Skipped, Failed };

// Looks at one entry of the listing. The file is examined without following a symbolic link
// and without being opened.
EntryOutcome ExamineEntry(const DirectoryStream& stream, const dirent& raw,
                          const std::filesystem::path& folder, const std::string& extension,
                          const FolderFilePredicate& include, FolderFileEntry& out) {
  const std::string_view name = raw.d_name;
  if (!IsValidUtf8(name)) return EntryOutcome::Skipped;

  struct stat info {};
  bool have_info = false;
  if (raw.d_type == DT_UNKNOWN) {
    if (::fstatat(stream.fd(), raw.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return EntryOutcome::Failed;
    }
    have_info = true;
    if (!S_ISREG(info.st_mode)) return EntryOutcome::Skipped;
  } else if (raw.d_type != DT_REG) {
    return EntryOutcome::Skipped;
  }

  std::filesystem::path path = folder / name;
  if (!extension.empty() && path.extension().native() != extension) {
    return EntryOutcome::Skipped;
  }
  if (include && !include(path)) return EntryOutcome::Skipped;

  if (!have_info && ::fstatat(stream.fd(), raw.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryOutcome::Failed;
  }
  // Replaced by a folder or a link since it was listed: no longer one of the folder's files.
  if (!S_ISREG(info.st_mode)) return EntryOutcome::Skipped;

  out.last_write_time = FileTimeOf(info.st_mtim);
  out.size = static_cast<std::uint64_t>(info.st_size);
  out.path = std::move(path);
  return EntryOutcome::Listed;
}

}  // namespace

std::vector<FolderFileEntry> ScanFolder(const std::filesystem::path& folder,
                                        std::u16string_view extension, std::uint64_t* total,
                                        const FolderFilePredicate& include,
                                        const FolderCancelCallback& cancel) {
  std::vector<FolderFileEntry> entries;
  if (total != nullptr) *total = 0;
  if (folder.empty()) return entries;
  // Refuses files, FIFOs and missing or unreadable folders without blocking.
  DirectoryStream stream(folder);
  if (!stream.is_open()) return entries;

  const std::string wanted_extension = NarrowText(extension);
  bool failed = false;
  for (const dirent* raw = stream.Next(failed); raw != nullptr && !failed && !(cancel && cancel());
       raw = stream.Next(failed)) {
    FolderFileEntry entry;
    switch (ExamineEntry(stream, *raw, folder, wanted_extension, include, entry)) {
      case EntryOutcome::Listed:
        if (total != nullptr) *total += entry.size;
        entries.push_back(std::move(entry));
        break;
      case EntryOutcome::Skipped:
        break;
      case EntryOutcome::Failed:
        failed = true;
        break;
    }
  }
  return entries;
}

FolderUsage MeasureFolder(const std::filesystem::path& folder, std::u16string_view extension,
                          const FolderFilePredicate& include, const FolderCancelCallback& cancel) {
  FolderUsage usage;
  usage.file_count = ScanFolder(folder, extension, &usage.total_bytes, include, cancel).size();
  return usage;
}

}  // namespace crl::platform
