#include "platform/crash_files/diagnostics_package.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/crash_files/crash_files.h"
#include "platform/identity/app_identity.h"
#include "platform/language/translate.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxListedEntries = 256;
constexpr std::size_t kMaxCrashReports = 10;

constexpr std::string_view kReadme =
    "Diagnostics package saved by the user. Nothing was uploaded.\n"
    "Contains application and system details, log tails, recent crash reports, and project "
    "metadata. Media files and memory dumps are not included.\n"
    "Project text, file paths, and logs may contain personal information. Review the contents "
    "before sharing.\n"
    "Each log contains at most its last 1 MB; at most ten recent crash reports are included.\n";

// One refusal: the sentence for the user, and false.
bool Fail(std::u16string* error, std::u16string_view message) {
  if (error != nullptr) *error = Translate(message);
  return false;
}

bool Cancelled(const std::function<bool()>& cancel) {
  return cancel && cancel();
}

constexpr std::u16string_view kCanceled = u"Diagnostics package canceled.";
constexpr std::u16string_view kPackageTooLarge =
    u"The diagnostics package exceeds the 64 MB limit.";

bool ValidAttachmentName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The crash reports of the folder, newest first. Only the first entries are looked at, so a
// folder full of other files cannot hold the package up.
std::optional<std::vector<fs::path>> RecentCrashReports(const fs::path& folder,
                                                        const std::function<bool()>& cancel) {
  std::vector<fs::path> reports;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (std::size_t examined = 0;
       !error && it != fs::directory_iterator() && examined < kMaxListedEntries;
       it.increment(error), ++examined) {
    if (Cancelled(cancel)) return std::nullopt;
    const fs::path& path = it->path();
    std::error_code statusError;
    if (path.extension() == ".log" &&
        path.filename().string().find("-crash-") != std::string::npos &&
        it->is_regular_file(statusError))
      reports.push_back(path);
  }
  std::sort(reports.begin(), reports.end(), std::greater<>());
  if (reports.size() > kMaxCrashReports) reports.resize(kMaxCrashReports);
  return reports;
}

}  // namespace

bool WriteDiagnosticsPackage(const fs::path& zipPath, const DiagnosticsReportInputs& inputs,
                             const std::vector<DiagnosticsAttachment>& attachments,
                             std::u16string* error, const std::function<bool()>& cancel) {
  if (error != nullptr) error->clear();
  if (Cancelled(cancel)) return Fail(error, kCanceled);

  BudgetedEntryList entries;
  if (!entries.AddText("diagnostics.txt", NarrowText(inputs.reportText)))
    return Fail(error, u"The diagnostics report exceeds the 64 MB package limit.");
  if (!entries.AddText("README.txt", kReadme)) return Fail(error, kPackageTooLarge);

  if (!inputs.logPath.empty()) {
    std::optional<std::vector<uint8_t>> log =
        ReadFileTail(fs::path(NarrowText(inputs.logPath)), kLogTailBytes);
    const bool added =
        log ? entries.Add("logs/startup.log", std::move(*log))
            : entries.AddText("logs/unavailable.txt", "The application log could not be read.\n");
    if (!added) return Fail(error, kPackageTooLarge);
  }

  if (!inputs.crashFolder.empty()) {
    const std::optional<std::vector<fs::path>> reports =
        RecentCrashReports(fs::path(NarrowText(inputs.crashFolder)), cancel);
    if (!reports) return Fail(error, kCanceled);
    for (const fs::path& report : *reports) {
      if (Cancelled(cancel)) return Fail(error, kCanceled);
      std::optional<std::vector<uint8_t>> bytes = ReadFileTail(report, kLogTailBytes);
      if (!bytes) continue;
      if (!entries.Add("earlier/" + report.filename().string(), std::move(*bytes)))
        return Fail(error, kPackageTooLarge);
    }
  }

  if (attachments.size() > kMaxDiagnosticsAttachments)
    return Fail(error, u"Too many diagnostics attachments.");
  for (const DiagnosticsAttachment& attachment : attachments) {
    if (Cancelled(cancel)) return Fail(error, kCanceled);
    if (!ValidAttachmentName(attachment.name))
      return Fail(error, u"An attachment has an invalid file name.");
    std::string name = "project/" + attachment.name;
    if (entries.Contains(name))
      return Fail(error, u"Two diagnostics attachments have the same file name.");
    if (!entries.AddText(std::move(name), attachment.data))
      return Fail(error, u"Project metadata exceeds the 64 MB package limit.");
  }

  if (WriteZip(zipPath, entries.entries(), cancel)) return true;
  if (Cancelled(cancel)) return Fail(error, kCanceled);
  return Fail(error,
              u"The ZIP could not be saved. Check the destination and available disk space.");
}

std::u16string DefaultDiagnosticsPackageName() {
  return ui::CurrentAppIdentity().appName + u"-diagnostics-" +
         FormatFileStamp(WallClockTicksNow()) + u".zip";
}

}  // namespace crl::platform
