#include "project/file/storage/project_file_access.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/files/sibling_names.h"
#include "platform/json/json.h"
#include "platform/text/text_conversion.h"
#include "project/file/build_stamp.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/path_text.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnvPrime;
  }
  return hash;
}

std::u16string HexText(std::uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xf]);
    value >>= 4;
  } while (value != 0);
  return text;
}

std::uint64_t SaveLockKey(std::u16string_view projectPath) {
  return Fnv1a(crl::platform::NarrowText(NormalizedProjectPath(projectPath)));
}

}  // namespace

std::u16string CanonicalFilePath(std::u16string_view path) {
  if (path.empty()) return std::u16string();
  const fs::path absolute = crl::platform::MakeAbsolutePath(PathOf(path));
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(absolute, error);
  if (error || canonical.empty()) canonical = absolute;
  return crl::platform::WidenText(canonical.string());
}

std::u16string NormalizedProjectPath(std::u16string_view path) {
  return CanonicalFilePath(path);
}

ProjectFileFingerprint MakeFileFingerprint(std::u16string_view path, std::string_view bytes) {
  return {CanonicalFilePath(path), static_cast<std::int64_t>(bytes.size()), Fnv1a(bytes), true};
}

ProjectFileFingerprint ReadFileFingerprint(std::u16string_view path) {
  if (path.empty()) return {};
  const std::optional<std::string> bytes =
      crl::platform::ReadRegularFile(PathOf(path), kMaxProjectFileBytes);
  if (!bytes.has_value()) return {};
  return MakeFileFingerprint(path, *bytes);
}

bool SameFileFingerprint(const ProjectFileFingerprint& a, const ProjectFileFingerprint& b) {
  return a.valid && b.valid && a.size == b.size && a.hash == b.hash &&
         NormalizedProjectPath(a.path) == NormalizedProjectPath(b.path);
}

bool IsAtomicWriteTemporary(std::u16string_view path) {
  const fs::path file = PathOf(path);
  const std::string name = file.filename().string();
  const std::size_t mark = name.find(".tmp-");
  if (mark == std::string::npos || mark == 0) return false;
  const fs::path target = file.parent_path() / (name.substr(0, mark) + file.extension().string());
  return crl::platform::IsTemporarySiblingOf(file, target);
}

std::u16string ProjectSaveLock::NameFor(std::u16string_view projectPath) {
  return std::u16string(kSaveLockName) + u"." + HexText(SaveLockKey(projectPath));
}

ProjectSaveLock::ProjectSaveLock(std::u16string_view projectPath, std::chrono::milliseconds wait) {
  created_ = !crl::platform::NamedLockFilePath(kSaveLockName).empty();
  if (created_)
    lock_ = crl::platform::NamedLock::AcquireKey(kSaveLockName, SaveLockKey(projectPath), wait);
}

bool ReadWholeFile(std::u16string_view path, std::string* bytes) {
  if (path.empty() || bytes == nullptr) return false;
  std::optional<std::string> read =
      crl::platform::ReadRegularFile(PathOf(path), kMaxProjectFileBytes);
  if (!read.has_value()) return false;
  *bytes = std::move(*read);
  return true;
}

bool LoadProjectFile(std::u16string_view path, Project* project, std::string* message,
                     ProjectLoadReport* report) {
  std::string bytes;
  if (project == nullptr || !ReadWholeFile(path, &bytes)) {
    if (message != nullptr) *message = "The project file could not be read.";
    return false;
  }
  crl::platform::Json root;
  std::string parseError;
  if (!crl::platform::Json::Parse(bytes, &root, &parseError)) {
    if (message != nullptr)
      *message = parseError.empty() ? "The project file could not be read." : parseError;
    return false;
  }
  ProjectDocumentReadInfo info;
  Project read;
  const bool ok = ReadProjectDocument(root, path, &read, message, &info);
  if (report != nullptr) {
    // The declared version, also of a document the version gate refused.
    const std::int64_t declared = root.Member("version").IntOr(0);
    report->version = ok ? info.version
                         : static_cast<std::int32_t>(std::clamp<std::int64_t>(
                               declared, 0, std::numeric_limits<std::int32_t>::max()));
    report->editorBuild = info.editorBuild;
    report->upgraded = info.upgraded;
    report->upgradeStep8Changed = info.upgradeStep8Changed;
    report->repairedClipCount = info.repairedClipCount;
    report->unrepairedClipCount = info.unrepairedClipCount;
    report->droppedClipCount = info.droppedClipCount;
  }
  if (!ok) return false;
  read.SetDiskFingerprint(MakeFileFingerprint(path, bytes));
  *project = std::move(read);
  return true;
}

bool OpenProjectFile(std::u16string_view path, Project* project, ProjectLoadReport* report,
                     std::string* message) {
  if (project == nullptr || path.empty()) {
    if (message != nullptr) *message = "A project path and destination are required.";
    return false;
  }
  ProjectLoadReport read;
  Project opened;
  std::string primaryError;
  bool fromBackup = false;
  if (!LoadProjectFile(path, &opened, &primaryError, &read)) {
    if (read.version > kProjectDocumentVersion) {
      if (message != nullptr) *message = primaryError;
      return false;
    }
    const std::u16string backupPath = std::u16string(path) + u".bak";
    std::string backupError;
    read = ProjectLoadReport();
    opened = Project();
    if (!LoadProjectFile(backupPath, &opened, &backupError, &read)) {
      if (message != nullptr)
        *message = "Primary project: " + primaryError + " Backup: " + backupError;
      return false;
    }
    fromBackup = true;
    opened.SetPath(std::u16string(path));
    opened.SetDiskFingerprint(ReadFileFingerprint(path));
    opened.SetModified(true);
  }
  if (read.repairedClipCount > 0 || read.upgraded) opened.SetModified(true);
  read.usedBackup = fromBackup;
  read.readPath = fromBackup ? std::u16string(path) + u".bak" : std::u16string(path);
  read.primaryError = fromBackup ? primaryError : std::string();
  read.newerBuild = IsNewerBuildStamp(read.editorBuild, EditorBuildStamp());
  if (report != nullptr) *report = std::move(read);
  *project = std::move(opened);
  return true;
}

}  // namespace rhv::project
