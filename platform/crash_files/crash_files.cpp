#include "platform/crash_files/crash_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/clipboard/clipboard.h"
#include "platform/crash/crash_report_text.h"
#include "platform/crash/crash_reporter_state.h"
#include "platform/dialogs/dialog_service.h"
#include "platform/files/posix_file.h"
#include "platform/identity/app_identity.h"
#include "platform/language/localized_format.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCrashMarker = "-crash-";
// A whole-file read larger than this would have to hold the file in memory at once.
constexpr uint64_t kMaxWholeFileBytes = 0x7FFFFFFF;

fs::path PathFromText(std::u16string_view text) {
  return fs::path(NarrowText(text));
}

void SetError(std::u16string* error, std::u16string_view message) {
  if (error != nullptr) error->assign(message);
}

const std::u16string& CrashLogStem() {
  static const std::u16string stem = [] {
    std::u16string prefix = ui::CurrentAppIdentity().appName;
    for (char16_t& unit : prefix)
      unit = LowerCaseUnit(unit);
    if (prefix.empty()) prefix = u"crl";
    return prefix + u"-crash-" + FormatFileStamp(WallClockTicksNow());
  }();
  return stem;
}

// Regular files of a folder, not following links to folders; an error ends the listing.
std::vector<fs::path> RegularFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    if (it->is_regular_file(statusError)) files.push_back(it->path());
  }
  return files;
}

bool IsCrashFileName(const std::string& name) {
  return name.size() > 6 && name.find(kCrashMarker) != std::string::npos;
}

void AddFile(ArchiveEntryList& entries, std::string name, const fs::path& path, uint64_t limit) {
  if (std::optional<std::vector<uint8_t>> bytes = ReadFileTail(path, limit))
    entries.Add(std::move(name), std::move(*bytes));
}

}  // namespace

fs::path CrashLogPath(std::u16string_view extension) {
  const fs::path folder = PathFromText(GetCrashReporterState().crashFolder);
  return folder / PathFromText(CrashLogStem() + u"." + std::u16string(extension));
}

bool WriteCrashReportFile(const fs::path& path, std::u16string_view reportText) {
  std::error_code ignored;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);

  std::u16string crlf;
  crlf.reserve(reportText.size() + reportText.size() / 32 + 16);
  for (const char16_t unit : reportText) {
    if (unit == u'\n') crlf += u'\r';
    crlf += unit;
  }
  const std::string bytes = NarrowText(crlf);

  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  const bool written = WriteAll(fd.get(), bytes);
  return fd.Close() && written;
}

uint64_t PruneCrashLogs(const fs::path& folder, uint64_t keep) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return 0;

  std::vector<std::pair<fs::path, std::string>> files;  // path, stem
  std::vector<std::string> stems;
  for (const fs::path& path : RegularFilesIn(folder)) {
    const std::string name = path.filename().string();
    if (!IsCrashFileName(name)) continue;
    const std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
    files.emplace_back(path, std::move(stem));
  }
  if (stems.size() <= keep) return 0;

  std::sort(stems.begin(), stems.end());
  stems.resize(stems.size() - keep);  // the oldest
  uint64_t deleted = 0;
  for (const auto& [path, stem] : files) {
    if (!std::binary_search(stems.begin(), stems.end(), stem)) continue;
    if (fs::remove(path, error)) ++deleted;
  }
  return deleted;
}

std::string ArchiveEntryName(std::u16string_view folder, const fs::path& path) {
  return NarrowText(folder) + "/" + path.filename().string();
}

std::optional<std::vector<uint8_t>> ReadFileTail(const fs::path& path, uint64_t maxBytes) {
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || status.st_size < 0) return std::nullopt;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (maxBytes >= size && size > kMaxWholeFileBytes) return std::nullopt;
  const uint64_t count = std::min(size, maxBytes);
  if (lseek(fd.get(), static_cast<off_t>(size - count), SEEK_SET) < 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
  const std::optional<std::size_t> read =
      ReadUpTo(fd.get(), reinterpret_cast<char*>(bytes.data()), bytes.size());
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

void ArchiveEntryList::Add(std::string name, std::vector<uint8_t> bytes) {
  std::string candidate = name;
  for (uint64_t counter = 2;
       std::find(usedNames_.begin(), usedNames_.end(), candidate) != usedNames_.end(); ++counter) {
    const std::size_t dot = name.rfind('.');
    const std::string number = "-" + std::to_string(counter);
    candidate =
        dot == std::string::npos ? name + number : name.substr(0, dot) + number + name.substr(dot);
  }
  usedNames_.push_back(candidate);
  entries_.push_back(ZipEntry{std::move(candidate), std::move(bytes)});
}

bool BudgetedEntryList::Add(std::string name, std::vector<uint8_t> bytes) {
  if (kBudgetBytes - totalBytes_ < bytes.size()) return false;
  totalBytes_ += bytes.size();
  entries_.push_back(ZipEntry{std::move(name), std::move(bytes)});
  return true;
}

bool BudgetedEntryList::AddText(std::string name, std::string_view utf8) {
  if (kBudgetBytes - totalBytes_ < utf8.size()) return false;
  std::vector<uint8_t> bytes(utf8.size());
  if (!utf8.empty()) std::memcpy(bytes.data(), utf8.data(), utf8.size());
  return Add(std::move(name), std::move(bytes));
}

bool BudgetedEntryList::Contains(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const ZipEntry& entry) { return entry.name == name; });
}

bool WriteCrashArchive(const fs::path& archivePath, const fs::path& reportPath,
                       std::u16string* error) {
  const std::string stem = reportPath.stem().string();
  const std::u16string folder = WidenText(stem);
  ArchiveEntryList entries;

  AddFile(entries, ArchiveEntryName(folder, reportPath), reportPath, kWholeFile);

  std::vector<fs::path> candidates;
  for (fs::path& path : RegularFilesIn(reportPath.parent_path())) {
    if (path != reportPath) candidates.push_back(std::move(path));
  }
  std::sort(candidates.begin(), candidates.end());

  for (const fs::path& path : candidates) {
    if (path.stem().string() == stem && path.extension() != ".zip")
      AddFile(entries, ArchiveEntryName(folder, path), path, kWholeFile);
  }

  const std::u16string logPath = GetCrashReporterState().logPath;
  if (!logPath.empty()) {
    const fs::path log = PathFromText(logPath);
    AddFile(entries, ArchiveEntryName(folder, log), log, kLogTailBytes);
  }

  for (const fs::path& path : candidates) {
    const std::string name = path.filename().string();
    if (path.stem().string() != stem && IsCrashFileName(name) && path.extension() == ".log")
      AddFile(entries, "earlier/" + name, path, kWholeFile);
  }

  for (CrashAttachment& attachment : CollectCrashAttachments()) {
    if (attachment.name.empty()) continue;
    entries.Add(stem + "/" + attachment.name,
                std::vector<uint8_t>(attachment.data.begin(), attachment.data.end()));
  }

  if (entries.entries().empty()) {
    SetError(error, u"nothing to archive");
    return false;
  }
  if (!WriteZip(archivePath, entries.entries(), {})) {
    SetError(error, u"the archive could not be written");
    return false;
  }
  return true;
}

fs::path CrashArchiveFileName(const fs::path& reportPath) {
  const fs::path stem = reportPath.stem();
  return fs::path(stem.empty() ? std::string("crash") : stem.string()) += ".zip";
}

bool ArchiveCrashLogsBesideReport(const CrashDialogTexts& texts, fs::path* archivePath,
                                  std::u16string* error) {
  if (archivePath != nullptr) archivePath->clear();
  const fs::path reportPath = PathFromText(texts.reportPath);
  fs::path folder = reportPath.parent_path();
  if (folder.empty()) {
    std::error_code ignored;
    folder = fs::temp_directory_path(ignored);
  }
  if (folder.empty()) {
    SetError(error, u"no directory is available for the crash logs");
    return false;
  }
  const fs::path archive = folder / CrashArchiveFileName(reportPath);
  if (archivePath != nullptr) *archivePath = archive;
  return WriteCrashArchive(archive, reportPath, error);
}

bool CopyCrashLogsToClipboard(const CrashDialogTexts& texts, fs::path* archivePath,
                              std::u16string* error) {
  fs::path archive;
  const bool archived = ArchiveCrashLogsBesideReport(texts, &archive, error);
  if (archivePath != nullptr) *archivePath = archive;
  if (!archived) return false;
  const std::u16string files[] = {WidenText(archive.string())};
  if (CopyFilesToClipboard(files, texts.reportText)) return true;
  if (CopyTextToClipboard(texts.reportText)) return true;
  SetError(error, u"the clipboard could not be written");
  return false;
}

bool SaveCrashLogsAs(NativeWindowHandle owner, const CrashDialogTexts& texts, fs::path* chosenPath,
                     std::u16string* error) {
  if (chosenPath != nullptr) chosenPath->clear();
  const fs::path reportPath = PathFromText(texts.reportPath);
  SaveFileRequest request;
  request.title = texts.saveDialogTitle;
  request.fileName = WidenText(CrashArchiveFileName(reportPath).string());
  request.filters = {FileDialogFilter{texts.saveDialogFilterName, {u"zip"}}};
  request.confirmOverwrite = true;

  const std::unique_ptr<DialogService> dialogs = MakeDialogService(owner);
  if (!dialogs) {
    SetError(error, u"no save panel is available");
    return false;
  }
  std::optional<fs::path> chosen = dialogs->SaveFile(request);
  if (!chosen) return false;

  if (!chosen->has_extension()) {
    // The dialog asked about the name as typed; the file written is the one with ".zip", and
    // that one must not be replaced without asking either.
    *chosen += ".zip";
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(*chosen, ignored))) {
      MessageBoxRequest question;
      question.title = texts.productName;
      question.text = FormatLocalized(u"{0} already exists. Do you want to replace it?",
                                      {WidenText(chosen->filename().string())});
      question.buttons = MessageBoxButtons::YesNo;
      question.icon = MessageBoxIcon::Warning;
      question.defaultButton = 1;
      if (ShowMessageBox(owner, question) != MessageBoxResult::Yes) return false;
    }
  }
  if (chosenPath != nullptr) *chosenPath = *chosen;
  return WriteCrashArchive(*chosen, reportPath, error);
}

}  // namespace crl::platform
