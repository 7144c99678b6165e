#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/zip_writer.h"
#include "platform/crash/crash_dialog_texts.h"
#include "platform/dialogs/message_box.h"

namespace crl::platform {

// Every crash leaves a set of files in the crash folder that share one stem: the report
// (stem.log), the dump (stem.dmp) and, when the user asks for it, an archive (stem.zip). The stem
// is the application name in lower case, "-crash-" and the time of the first request.

// A ReadFileTail limit that reads the whole file.
inline constexpr uint64_t kWholeFile = std::numeric_limits<uint64_t>::max();
// What a log contributes to an archive or a package: its last 1 MiB.
inline constexpr uint64_t kLogTailBytes = 1048576;

// The crash folder of the reporter joined with the stem, "." and `extension` (without its dot).
// The stem is made once per process, so the files of one crash always match.
std::filesystem::path CrashLogPath(std::u16string_view extension);

// Writes the report with CR LF line ends as UTF-8, replacing an earlier file, after making its
// folder. True only when every byte was written.
bool WriteCrashReportFile(const std::filesystem::path& path, std::u16string_view reportText);

// Deletes the oldest crash sets of `folder` so that at most `keep` remain; a set goes as a whole
// (report, dump and archive). Files without "-crash-" in their names are never touched. Returns
// the number of files deleted.
uint64_t PruneCrashLogs(const std::filesystem::path& folder, uint64_t keep);

// "folder/<file name of path>", the name of an archive entry.
std::string ArchiveEntryName(std::u16string_view folder, const std::filesystem::path& path);

// The last `maxBytes` of a regular file (kWholeFile: all of it); nothing when it cannot be read,
// or when the whole of a file of 2 GiB or more is asked for.
std::optional<std::vector<uint8_t>> ReadFileTail(const std::filesystem::path& path,
                                                 uint64_t maxBytes);

// The entries of a crash archive, each name made unique: a repeated "a.log" is added as
// "a-2.log", then "a-3.log"; a repeated "notes" as "notes-2".
class ArchiveEntryList {
 public:
  void Add(std::string name, std::vector<uint8_t> bytes);
  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  std::vector<std::string> usedNames_;
  std::vector<ZipEntry> entries_;
};

// The entries of a diagnostics package, whose data may not exceed 64 MiB in all (names do not
// count). Names are kept as given.
class BudgetedEntryList {
 public:
  static constexpr uint64_t kBudgetBytes = 67108864;

  // False, and nothing added, when the bytes do not fit in what is left of the budget.
  bool Add(std::string name, std::vector<uint8_t> bytes);
  bool AddText(std::string name, std::string_view utf8);
  bool Contains(std::string_view name) const;
  uint64_t totalBytes() const { return totalBytes_; }
  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  uint64_t totalBytes_ = 0;
  std::vector<ZipEntry> entries_;
};

// The archive of one crash: under a folder named after the report's stem, the report, the other
// files of that crash but its archive, the last 1 MiB of the log and the application's
// attachments; under "earlier/", the reports of earlier crashes in the same folder. Unreadable
// files are left out. On failure `error` (may be null) says "nothing to archive" or "the archive
// could not be written".
bool WriteCrashArchive(const std::filesystem::path& archivePath,
                       const std::filesystem::path& reportPath, std::u16string* error);

// The report's stem followed by ".zip"; "crash.zip" when the report path has no stem.
std::filesystem::path CrashArchiveFileName(const std::filesystem::path& reportPath);

// Writes the crash archive next to the report (in the temporary folder when the report names no
// folder). `archivePath` receives where it was meant to go.
bool ArchiveCrashLogsBesideReport(const CrashDialogTexts& texts, std::filesystem::path* archivePath,
                                  std::u16string* error);

// Puts the crash archive on the clipboard as a file, with the report as its text form; failing
// that, the report text alone.
bool CopyCrashLogsToClipboard(const CrashDialogTexts& texts, std::filesystem::path* archivePath,
                              std::u16string* error);

// Asks where to save the crash archive and writes it there. A name chosen without an extension
// gets ".zip"; when a file of that longer name exists, the user is asked before it is replaced.
// A cancelled question gives false with an empty `chosenPath` and no error.
bool SaveCrashLogsAs(NativeWindowHandle owner, const CrashDialogTexts& texts,
                     std::filesystem::path* chosenPath, std::u16string* error);

}  // namespace crl::platform
