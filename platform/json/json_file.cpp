#include "platform/json/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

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

// Where a copy of an unusable file goes: its name plus ".unreadable". A document refused only
// for its version is valid data from a newer program, which our next save would overwrite, so it
// also gets numbered names and always a copy of its own, even when an older ".unreadable" copy
// already holds the name.
std::vector<fs::path> AsideNames(const fs::path& path, bool numbered) {
  std::vector<fs::path> names = {AppendToPath(path, u".unreadable")};
  for (int n = 1; numbered && n <= kMaxNumberedCopies; ++n) {
    names.push_back(AppendToPath(path, u".unreadable-" + WidenText(std::to_string(n))));
  }
  return names;
}

// The copy is made under a temporary name beside `owner`, the JSON file itself also when its
// backup is copied, so the cleanup of that file's temporaries finds what a killed copy left.
// A copy that fails leaves nothing, and an existing copy is never replaced.
void CopyAside(const fs::path& path, bool numbered, const fs::path& owner) {
  CopyFileToFreeName(path, AsideNames(path, numbered), owner);
}

enum class FileParse { kParsed, kTooLarge, kFailed };

std::string TooLargeMessage(std::uint64_t maxBytes) {
  return "file too large (more than " + std::to_string(maxBytes) + " bytes)";
}

FileParse ReadAndParse(int fd, std::uint64_t claimed, Json* out, std::string* error,
                       const JsonCancelCallback& cancel, std::uint64_t maxBytes) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(claimed));
  char chunk[kReadChunk];
  for (;;) {
    const std::optional<std::size_t> got = ReadUpTo(fd, chunk, sizeof chunk);
    // A read error must not hand a truncated document to the reader: a cut-off number or
    // array can still be valid JSON and would be taken for the real content.
    if (!got) {
      SetError(error, "cannot open file");
      return FileParse::kFailed;
    }
    if (*got == 0) break;
    // The file may grow while it is read, and some files report no size at all.
    if (*got > maxBytes - bytes.size()) {
      SetError(error, TooLargeMessage(maxBytes));
      return FileParse::kTooLarge;
    }
    bytes.append(chunk, *got);
    if (Canceled(cancel)) {
      SetError(error, kCanceled);
      return FileParse::kFailed;
    }
  }
  if (!out) return FileParse::kFailed;
  return Json::Parse(bytes, out, error, cancel) ? FileParse::kParsed : FileParse::kFailed;
}

FileParse ParseFile(const fs::path& path, Json* out, std::string* error,
                    const JsonCancelCallback& cancel, std::uint64_t maxBytes) {
  if (Canceled(cancel)) {
    SetError(error, kCanceled);
    return FileParse::kFailed;
  }
  if (!EntryExists(path)) {
    SetError(error, "file not found");
    return FileParse::kFailed;
  }
  // Folders, FIFOs and devices are refused without blocking.
  UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0) {
    SetError(error, "cannot open file");
    return FileParse::kFailed;
  }
  // The size of the open file, so it is the size of what is read. A sparse file can claim
  // terabytes that it never stored.
  const auto claimed = static_cast<std::uint64_t>(info.st_size);
  if (claimed > maxBytes) {
    SetError(error, TooLargeMessage(maxBytes));
    return FileParse::kTooLarge;
  }
  try {
    return ReadAndParse(fd.get(), claimed, out, error, cancel, maxBytes);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Only a limit raised beyond what this machine can hold gets here.
  SetError(error, "not enough memory to read the file");
  return FileParse::kTooLarge;
}

struct Attempt {
  bool parsed = false;
  bool accepted = false;
  bool tooLarge = false;
};

Attempt TryLoad(const fs::path& path, Json& value, std::string& error,
                const JsonAcceptCallback& accept, const JsonCancelCallback& cancel,
                std::uint64_t maxBytes) {
  Attempt attempt;
  const FileParse parse = ParseFile(path, &value, &error, cancel, maxBytes);
  attempt.parsed = parse == FileParse::kParsed;
  attempt.tooLarge = parse == FileParse::kTooLarge;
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

// Keeps a copy of a file that could not be used, as the failed attempt calls for.
void SetAside(const fs::path& path, const Attempt& attempt, const fs::path& owner) {
  if (!attempt.tooLarge) CopyAside(path, attempt.parsed, owner);
}

}  // namespace

bool ParseJsonFile(const fs::path& path, Json* out, std::string* error,
                   const JsonCancelCallback& cancel, std::uint64_t maxBytes) {
  return ParseFile(path, out, error, cancel, maxBytes) == FileParse::kParsed;
}

JsonFileLoad ReadJsonFile(const fs::path& path, Json* out, const JsonAcceptCallback& accept,
                          const JsonCancelCallback& cancel, std::uint64_t maxBytes) {
  JsonFileLoad result;
  if (!out) return result;
  if (Canceled(cancel)) {
    result.status = JsonFileStatus::Canceled;
    return result;
  }
  const fs::path backup = BackupPathOf(path);
  const bool fileExists = EntryExists(path);
  const bool backupExists = EntryExists(backup);

  Attempt fileAttempt;
  if (fileExists) {
    Json value;
    fileAttempt = TryLoad(path, value, result.error, accept, cancel, maxBytes);
    if (fileAttempt.accepted) {
      *out = std::move(value);
      result.status = JsonFileStatus::Loaded;
      return result;
    }
    if (StoppedByCancel(result.error, cancel)) {
      result.status = JsonFileStatus::Canceled;
      return result;
    }
  }
  // A document refused only for its version was parsed: it is valid data of a newer program.
  const bool fileRefusedForVersion = fileAttempt.parsed;
  const auto setFileAside = [&] {
    if (fileExists) SetAside(path, fileAttempt, path);
  };

  if (!backupExists) {
    if (fileExists) {
      result.status = JsonFileStatus::Unreadable;
      setFileAside();
    }
    return result;
  }

  Json value;
  const Attempt attempt = TryLoad(backup, value, result.backupError, accept, cancel, maxBytes);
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
  SetAside(backup, attempt, path);
  return result;
}

bool WriteJsonFile(const fs::path& path, const Json& value, int indent) {
  return WriteFileWithBackup(path, value.Dump(indent));
}

void SetAsideUnreadable(const fs::path& path) {
  CopyAside(path, false, path);
}

}  // namespace crl::platform
