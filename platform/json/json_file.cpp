#include "platform/json/json_file.h"

#include <fcntl.h>

#include <string_view>
#include <system_error>

#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCanceled = "canceled";
constexpr std::string_view kNotUsable = "not usable by this version";
constexpr std::size_t kReadChunk = 8192;
// A refused document is copied aside under numbered names once ".unreadable" is taken; the
// bound only keeps a pathological folder from turning the loop endless.
constexpr int kMaxNumberedCopies = 1000;

bool Canceled(const JsonCancelCallback& cancel) {
  return cancel && cancel();
}

void SetError(std::string* error, std::string_view text) {
  if (error) error->assign(text);
}

// Any entry counts, a folder included; a status that cannot be read counts as absent.
bool EntryExists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

bool CopyAsideIfFree(const fs::path& source, const fs::path& copy) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(copy, ec);
  if (!ec && fs::exists(status)) return false;
  CopyFileFlushed(source, copy);
  return true;
}

// A document refused only for its version is valid data from a newer program. Our next save
// would overwrite it, so it always gets a copy of its own, even when an older ".unreadable"
// copy already holds the name.
void SetAsideRefused(const fs::path& path) {
  if (CopyAsideIfFree(path, AppendToPath(path, u".unreadable"))) return;
  for (int n = 1; n <= kMaxNumberedCopies; ++n) {
    const std::u16string suffix = u".unreadable-" + WidenText(std::to_string(n));
    if (CopyAsideIfFree(path, AppendToPath(path, suffix))) return;
  }
}

struct Attempt {
  bool parsed = false;
  bool accepted = false;
};

Attempt TryLoad(const fs::path& path, Json& value, std::string& error,
                const JsonAcceptCallback& accept, const JsonCancelCallback& cancel) {
  Attempt attempt;
  attempt.parsed = ParseJsonFile(path, &value, &error, cancel);
  if (!attempt.parsed) return attempt;
  attempt.accepted = !accept || accept(value);
  if (attempt.accepted) {
    error.clear();
  } else if (error.empty()) {
    error = kNotUsable;
  }
  return attempt;
}

bool StoppedByCancel(const std::string& error, const JsonCancelCallback& cancel) {
  return std::string_view(error).starts_with(kCanceled) || Canceled(cancel);
}

}  // namespace

bool ParseJsonFile(const fs::path& path, Json* out, std::string* error,
                   const JsonCancelCallback& cancel) {
  if (Canceled(cancel)) {
    SetError(error, kCanceled);
    return false;
  }
  if (!EntryExists(path)) {
    SetError(error, "file not found");
    return false;
  }
  // Folders, FIFOs and devices are refused without blocking.
  UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) {
    SetError(error, "cannot open file");
    return false;
  }
  std::string bytes;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[kReadChunk];
  for (;;) {
    const std::optional<std::size_t> got = ReadUpTo(fd.get(), chunk, sizeof chunk);
    // A read error must not hand a truncated document to the reader: a cut-off number or
    // array can still be valid JSON and would be taken for the real content.
    if (!got) {
      SetError(error, "cannot open file");
      return false;
    }
    if (*got == 0) break;
    bytes.append(chunk, *got);
    if (Canceled(cancel)) {
      SetError(error, kCanceled);
      return false;
    }
  }
  fd.Close();
  if (!out) return false;
  return Json::Parse(bytes, out, error, cancel);
}

JsonFileLoad ReadJsonFile(const fs::path& path, Json* out, const JsonAcceptCallback& accept,
                          const JsonCancelCallback& cancel) {
  JsonFileLoad result;
  if (!out) return result;
  if (Canceled(cancel)) {
    result.status = JsonFileStatus::Canceled;
    return result;
  }
  const fs::path backup = BackupPathOf(path);
  const bool fileExists = EntryExists(path);
  const bool backupExists = EntryExists(backup);

  bool fileRefusedForVersion = false;
  if (fileExists) {
    Json value;
    const Attempt attempt = TryLoad(path, value, result.error, accept, cancel);
    if (attempt.accepted) {
      *out = std::move(value);
      result.status = JsonFileStatus::Loaded;
      return result;
    }
    if (StoppedByCancel(result.error, cancel)) {
      result.status = JsonFileStatus::Canceled;
      return result;
    }
    fileRefusedForVersion = attempt.parsed;
  }
  const auto setFileAside = [&] {
    if (!fileExists) return;
    if (fileRefusedForVersion) {
      SetAsideRefused(path);
    } else {
      SetAsideUnreadable(path);
    }
  };

  if (!backupExists) {
    if (fileExists) {
      result.status = JsonFileStatus::Unreadable;
      setFileAside();
    }
    return result;
  }

  Json value;
  const Attempt attempt = TryLoad(backup, value, result.backupError, accept, cancel);
  if (attempt.accepted) {
    *out = std::move(value);
    result.status = JsonFileStatus::Restored;
    setFileAside();
    // A newer program's document stays where it is; only damaged or missing files are
    // replaced by the backup.
    if (!fileRefusedForVersion) ReplaceFileWithCopy(backup, path);
    return result;
  }
  if (StoppedByCancel(result.backupError, cancel)) {
    result.status = JsonFileStatus::Canceled;
    return result;
  }
  result.status = JsonFileStatus::Unreadable;
  setFileAside();
  if (attempt.parsed) {
    SetAsideRefused(backup);
  } else {
    SetAsideUnreadable(backup);
  }
  return result;
}

bool WriteJsonFile(const fs::path& path, const Json& value, int indent) {
  return WriteFileWithBackup(path, value.Dump(indent));
}

void SetAsideUnreadable(const fs::path& path) {
  CopyAsideIfFree(path, AppendToPath(path, u".unreadable"));
}

}  // namespace crl::platform
