#include "platform/crash_handlers/crash_report_flow.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <string>

#include "platform/crash/crash_reporter_state.h"
#include "platform/crash_dialog/crash_dialog.h"
#include "platform/crash_files/crash_files.h"
#include "platform/identity/app_identity.h"
#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

std::u16string ProductName() {
  const std::u16string& product = GetCrashReporterState().productName;
  return product.empty() ? ui::CurrentAppIdentity().displayName : product;
}

}  // namespace

void WriteCrashText(std::string_view text) {
  // A write to a pipe without a reader then fails with EPIPE; the signal it leaves pending on
  // this thread is never delivered, as the mask is not restored on a path that ends the process.
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void ReportCapturedCrash(CrashDetails& details) {
  CrashReporterState& state = GetCrashReporterState();
  if (details.threadId == 0) details.threadId = CurrentThreadId();
  details.onUiThread = details.threadId == state.uiThreadId;

  const std::filesystem::path reportPath = CrashLogPath(u"log");
  const std::u16string reportPathText = WidenText(reportPath.string());
  const std::u16string text = CrashReportText(details, reportPathText, false);
  const bool written = WriteCrashReportFile(reportPath, text);

  std::string lines = NarrowText(state.productName) + " crashed: " + NarrowText(details.kind);
  if (!details.details.empty()) lines += ", " + NarrowText(details.details);
  lines += written ? "\nCrash report: " : "\nCrash report could not be written to: ";
  lines += reportPath.string() + "\n";
  WriteCrashText(lines);

  if (!state.showDialog) return;
  const CrashDialogTexts texts = MakeCrashDialogTexts(text, reportPathText);
  CrashDialogOpenFlag().store(true);
  ShowCrashDialog(texts);
  CrashDialogOpenFlag().store(false);
}

CrashDialogTexts MakeCrashDialogTexts(std::u16string_view reportText,
                                      std::u16string_view reportPath) {
  CrashDialogTexts texts;
  texts.productName = ProductName();
  texts.headline =
      FormatLocalized(u"{0} has stopped because of an unexpected error.", {texts.productName});
  texts.message = Translate(
      u"A crash report was saved. Copy the details below and share them when you ask for help.");
  texts.reportText = reportText;
  texts.reportPath = reportPath;
  texts.copyDetailsLabel = Translate(u"Copy Details");
  texts.copiedDetailsFeedback = Translate(u"Copied");
  texts.copyCrashLogsLabel = Translate(u"Copy Crash Logs");
  texts.copyCrashLogsFailedFeedback = Translate(u"The crash logs could not be copied.");
  texts.openReportFolderLabel = Translate(u"Open Report Folder");
  texts.communityLabel = Translate(u"Join the Discord");
  texts.helpLink = GetCrashReporterState().helpLink;
  texts.closeLabel = Translate(u"Close");
  texts.saveCrashLogsLabel = Translate(u"Save Crash Logs...");
  texts.savedFeedback = Translate(u"Saved");
  texts.saveDialogTitle = Translate(u"Save Crash Logs");
  texts.saveDialogFilterName = Translate(u"Zip archive");
  texts.saveFailedFeedback = Translate(u"The crash logs could not be saved to {0}.");
  return texts;
}

std::atomic<bool>& CrashDialogOpenFlag() {
  static std::atomic<bool> open{false};
  return open;
}

}  // namespace crl::platform
