#include "project/file/storage/recovery_copies.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files/file_checks.h"
#include "platform/files/paths.h"
#include "platform/json/json_file.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"
#include "project/file/build_stamp.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/path_text.h"
#include "project/model/project_validity.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using crl::platform::Json;
using crl::platform::JsonKind;

constexpr char kNotInspected[] = "The recovery directory could not be inspected.";

// A file name has at most 255 bytes. Whatever follows the stem ("-", the time, "-r", the
// revision, "-overflow.rhvproj") takes at most 60 of them.
constexpr std::size_t kMaxStemBytes = 255 - 60;

// The UTF-8 length of the code point that starts at `i`, and how many units it takes.
std::pair<std::size_t, std::size_t> CodePointAt(std::u16string_view text, std::size_t i) {
  const char16_t unit = text[i];
  if (unit < 0x80) return {1, 1};
  if (unit < 0x800) return {2, 1};
  const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() &&
                    text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
  return pair ? std::pair<std::size_t, std::size_t>{4, 2}
              : std::pair<std::size_t, std::size_t>{3, 1};
}

void SetMessage(std::string* message, std::string text) {
  if (message != nullptr) *message = std::move(text);
}

struct FoundCopy {
  fs::path path;
  fs::file_time_type written;
  RecoveryCopySummary summary;
  bool overtaken = false;  // its project file was written at or after it
};

std::optional<fs::file_time_type> WriteTimeOf(const fs::path& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

// Whether the project file at `source` holds the document whose content hash is `hash`.
bool SavedFileHolds(const std::u16string& source, std::uint64_t hash) {
  if (hash == 0) return false;
  Json root;
  if (!crl::platform::ParseJsonFile(PathOf(source), &root, nullptr, {}, kMaxProjectFileBytes))
    return false;
  return DocumentContentHash(root) == hash;
}

// Copies of one source share a key; never-saved projects are told apart by their names.
std::u16string SourceKey(const RecoveryCopySummary& summary) {
  if (!summary.sourcePath.empty()) return u"/" + summary.sourcePath;
  return u"name:" + summary.projectName;
}

}  // namespace

std::uint64_t DocumentContentHash(const Json& root) {
  Json::Object members = root.ObjectItems();
  members.erase("recovery");
  members.erase("editorBuild");
  const std::string text = Json(std::move(members)).Dump();
  return MakeFileFingerprint(u"", text).hash;
}

Json MakeRecoveryDocument(const Project& project, std::int64_t savedAtUtcMilliseconds,
                          std::int64_t documentRevision) {
  Json root = WriteProjectDocument(project);
  Json header = Json::MakeObject();
  header.Set("version", std::int64_t{1});
  header.Set("sourcePath", Json(project->filePath));
  header.Set("savedAtUtcMilliseconds", savedAtUtcMilliseconds);
  header.Set("documentRevision", documentRevision);
  header.Set("contentHash", DocumentContentHash(root));
  root.Set("recovery", std::move(header));
  return root;
}

bool ReadRecoveryCopy(std::u16string_view path, Project* project, RecoveryCopySummary* summary,
                      std::string* message, ProjectLoadReport* report) {
  if (project == nullptr || path.empty()) {
    SetMessage(message, "A recovery path and destination are required.");
    return false;
  }
  Json root;
  std::string error;
  if (!crl::platform::ParseJsonFile(PathOf(path), &root, &error, {}, kMaxProjectFileBytes)) {
    SetMessage(message, error.empty() ? "The recovery copy could not be read." : error);
    return false;
  }
  const Json& header = root.Member("recovery");
  if (header.Kind() != JsonKind::kObject || header.Member("version").IntOr(0) != 1) {
    SetMessage(message, "The file is not an RHV recovery copy.");
    return false;
  }
  const std::int64_t savedAt = header.Member("savedAtUtcMilliseconds").IntOr(0);
  const std::int64_t revision = header.Member("documentRevision").IntOr(-1);
  if (savedAt <= 0 || revision < 0) {
    SetMessage(message, "The recovery metadata is invalid.");
    return false;
  }
  const std::u16string source = header.Member("sourcePath").WideStringOr(std::u16string());
  Project read;
  if (!ReadProjectDocument(root, source, &read, message)) return false;
  read.SetDiskFingerprint(ReadFileFingerprint(source));
  read.SetModified(true);
  if (summary != nullptr) {
    *summary = {std::u16string(path),
                source,
                read->name,
                savedAt,
                revision,
                header.Member("contentHash").UnsignedOr(0)};
  }
  if (report != nullptr) {
    report->editorBuild = ReadEditorBuild(root);
    report->newerBuild = IsNewerBuildStamp(report->editorBuild, EditorBuildStamp());
    report->readPath = std::u16string(path);
  }
  if (message != nullptr) message->clear();
  *project = std::move(read);
  return true;
}

std::u16string SanitizeProjectFileName(std::u16string_view name) {
  std::u16string stem;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto [width, units] = CodePointAt(name, i);
    if (bytes + width > kMaxStemBytes) break;
    bytes += width;
    for (std::size_t k = 0; k < units; ++k) {
      const char16_t unit = name[i + k];
      const bool kept =
          crl::platform::IsLetterOrDigitUnit(unit) || unit == u' ' || unit == u'-' || unit == u'_';
      stem.push_back(kept ? unit : u'_');
    }
    i += units;
  }
  while (!stem.empty() && crl::platform::IsWhiteSpaceUnit(stem.back()))
    stem.pop_back();
  return stem.empty() ? std::u16string(u"Untitled Project") : stem;
}

std::u16string RecoveryCopyPath(std::u16string_view folder, std::u16string_view projectName,
                                std::int64_t savedAtUtcMilliseconds,
                                std::uint64_t documentRevision) {
  const std::string stem = crl::platform::NarrowText(SanitizeProjectFileName(projectName)) + "-" +
                           std::to_string(savedAtUtcMilliseconds) + "-r" +
                           std::to_string(documentRevision);
  const fs::path directory = PathOf(folder);
  for (int n = 0; n < 1000; ++n) {
    const fs::path candidate =
        directory / (n == 0 ? stem + ".rhvproj" : stem + "-" + std::to_string(n) + ".rhvproj");
    std::error_code error;
    // Only a name that is surely free is used; an error of any other kind counts as taken.
    if (fs::symlink_status(candidate, error).type() == fs::file_type::not_found)
      return crl::platform::WidenText(candidate.string());
  }
  return crl::platform::WidenText((directory / (stem + "-overflow.rhvproj")).string());
}

bool SaveRecoveryCopy(const Project& project, std::u16string_view folder,
                      std::uint64_t documentRevision, RecoveryCopySummary* summary,
                      std::string* message) {
  if (folder.empty()) {
    SetMessage(message, "A recovery directory is required.");
    return false;
  }
  if (!project.IsValid()) {
    SetMessage(message, kProjectInvariantsMessage);
    return false;
  }
  std::error_code error;
  fs::create_directories(PathOf(folder), error);
  if (error || !fs::is_directory(PathOf(folder), error)) {
    SetMessage(message, "The recovery directory could not be created.");
    return false;
  }
  const std::int64_t savedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
  // The header holds a signed revision; a reader refuses a negative one.
  const auto revision = static_cast<std::int64_t>(
      std::min<std::uint64_t>(documentRevision, std::numeric_limits<std::int64_t>::max()));
  RecoveryCopySummary written{RecoveryCopyPath(folder, project->name, savedAt, documentRevision),
                              project->filePath,
                              project->name,
                              savedAt,
                              revision,
                              0};
  const Json document = MakeRecoveryDocument(project, savedAt, revision);
  written.contentHash = document.Member("recovery").Member("contentHash").UnsignedOr(0);
  if (!crl::platform::WriteJsonFile(PathOf(written.recoveryPath), document, 0)) {
    SetMessage(message, "The recovery copy could not be written.");
    return false;
  }
  if (summary != nullptr) *summary = std::move(written);
  SetMessage(message, std::string());
  return true;
}

void RemoveRecoveryCopy(std::u16string_view path) {
  if (path.empty()) return;
  const fs::path copy = PathOf(path);
  crl::platform::RemoveFile(copy);
  crl::platform::RemoveStaleTemporaries(copy);
  crl::platform::RemoveFile(crl::platform::BackupPathOf(copy));
}

std::vector<RecoveryCopySummary> ListRecoveryCopies(std::u16string_view folder, std::size_t keep,
                                                    std::string* message) {
  const fs::path directory = PathOf(folder);
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (error && status.type() != fs::file_type::not_found) {
    SetMessage(message, kNotInspected);
    return {};
  }
  if (status.type() == fs::file_type::not_found) {
    SetMessage(message, std::string());
    return {};
  }

  std::vector<FoundCopy> found;
  fs::directory_iterator it(directory, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code entryError;
    if (!entry.is_regular_file(entryError) || entry.path().extension() != ".rhvproj") continue;
    const std::u16string path = crl::platform::WidenText(entry.path().string());
    if (IsAtomicWriteTemporary(path)) continue;
    const std::optional<fs::file_time_type> written = WriteTimeOf(entry.path());
    if (!written.has_value()) continue;
    FoundCopy copy{entry.path(), *written, {}, false};
    Project scratch;
    if (!ReadRecoveryCopy(path, &scratch, &copy.summary)) continue;
    if (!copy.summary.sourcePath.empty()) {
      const fs::path source = PathOf(copy.summary.sourcePath);
      std::error_code sourceError;
      const std::optional<fs::file_time_type> saved = WriteTimeOf(source);
      copy.overtaken =
          fs::is_regular_file(source, sourceError) && saved.has_value() && *saved >= copy.written;
    }
    found.push_back(std::move(copy));
  }
  if (error) {
    SetMessage(message, kNotInspected);
    return {};
  }

  std::stable_sort(found.begin(), found.end(),
                   [](const FoundCopy& a, const FoundCopy& b) { return a.written > b.written; });
  struct SourceTally {
    bool seen = false;  // a newer copy of the source came first
    std::size_t kept = 0;
  };
  std::map<std::u16string, SourceTally> sources;
  std::vector<RecoveryCopySummary> kept;
  for (const FoundCopy& copy : found) {
    SourceTally& tally = sources[SourceKey(copy.summary)];
    const bool newestOfSource = !tally.seen;
    tally.seen = true;
    bool remove = false;
    if (copy.overtaken) {
      // An older copy that the saved file overtook is history; the newest one may hold work the
      // saved file lacks (a save of other content, a file touched by another program).
      remove = !newestOfSource || SavedFileHolds(copy.summary.sourcePath, copy.summary.contentHash);
    } else {
      remove = !newestOfSource && tally.kept >= keep;
    }
    if (remove) {
      RemoveRecoveryCopy(crl::platform::WidenText(copy.path.string()));
      continue;
    }
    ++tally.kept;
    kept.push_back(copy.summary);
  }
  SetMessage(message, std::string());
  return kept;
}

}  // namespace rhv::project
