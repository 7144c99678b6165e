#include "platform/crash_handlers/crash_report_flow.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/crash/crash_reporter_state.h"
#include "platform/crash/testing/scoped_crash_reporter_state.h"
#include "platform/crash_dialog/crash_dialog.h"
#include "platform/crash_files/crash_files.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

// Runs `body` with standard error going to a file, and returns what was written.
template <typename Body>
std::string CaptureStandardError(const fs::path& file, Body body) {
  fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(target, STDERR_FILENO);
  close(target);
  body();
  fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  return testing::ReadFile(file);
}

class ReportCapturedCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string crashFolder = WidenText((folder_.path() / "Crashes").string());
    testing::ScopedCrashReporterState::Set([&](CrashReporterState& state) {
      state.productName = u"Movie";
      state.crashFolder = crashFolder;
      state.helpLink = u"https://example.org/help";
      state.showDialog = true;
      state.uiThreadId = CurrentThreadId();
    });
    SetCrashDialogPresenter([this](const CrashDialogTexts& texts) {
      shown_ = texts;
      openWhileShown_ = CrashDialogOpenFlag().load();
    });
  }
  void TearDown() override { SetCrashDialogPresenter({}); }

  std::string Report(CrashDetails& details) {
    return CaptureStandardError(folder_ / "stderr.txt", [&] { ReportCapturedCrash(details); });
  }

  testing::TempFolder folder_;
  testing::ScopedCrashReporterState saved_;
  std::optional<CrashDialogTexts> shown_;
  bool openWhileShown_ = false;
};

TEST_F(ReportCapturedCrashTest, WritesTheReportPrintsTwoLinesAndShowsTheDialog) {
  CrashDetails details;
  details.kind = u"Access violation";
  details.details = u"writing address 0x0000000000000000";
  const std::string errors = Report(details);

  const fs::path report = CrashLogPath(u"log");
  EXPECT_EQ(errors,
            "Movie crashed: Access violation, writing address 0x0000000000000000\n"
            "Crash report: " +
                report.string() + "\n");
  const std::string bytes = testing::ReadFile(report);
  EXPECT_TRUE(bytes.starts_with("Movie crash report\r\n")) << bytes;
  EXPECT_EQ(details.threadId, CurrentThreadId());
  EXPECT_TRUE(details.onUiThread);

  ASSERT_TRUE(shown_);
  EXPECT_EQ(shown_->reportPath, WidenText(report.string()));
  EXPECT_EQ(ToCrLf(shown_->reportText), WidenText(bytes));
  EXPECT_TRUE(openWhileShown_);
  EXPECT_FALSE(CrashDialogOpenFlag().load());
}

TEST_F(ReportCapturedCrashTest, EmptyDetailsLeaveNoComma) {
  CrashDetails details;
  details.kind = u"std::terminate was called";
  details.threadId = 1;
  const std::string errors = Report(details);
  EXPECT_TRUE(errors.starts_with("Movie crashed: std::terminate was called\nCrash report: "))
      << errors;
  EXPECT_FALSE(details.onUiThread);
}

TEST_F(ReportCapturedCrashTest, AnUnwritableReportIsSaidAndTheDialogStillShows) {
  testing::WriteText(folder_ / "Crashes", "a file where the folder should be");
  CrashDetails details;
  details.kind = u"Access violation";
  const std::string errors = Report(details);
  EXPECT_NE(errors.find("\nCrash report could not be written to: " + CrashLogPath(u"log").string() +
                        "\n"),
            std::string::npos)
      << errors;
  ASSERT_TRUE(shown_);
  EXPECT_TRUE(shown_->reportText.starts_with(u"Movie crash report\n"));
}

TEST_F(ReportCapturedCrashTest, NoDialogWhenTheReporterSaysSo) {
  testing::ScopedCrashReporterState::Set(
      [](CrashReporterState& state) { state.showDialog = false; });
  CrashDetails details;
  details.kind = u"Breakpoint";
  Report(details);
  EXPECT_FALSE(shown_);
}

TEST_F(ReportCapturedCrashTest, DialogTextsAreFilledInOrder) {
  const CrashDialogTexts texts = MakeCrashDialogTexts(u"the report", u"/c/r.log");
  EXPECT_EQ(texts.productName, u"Movie");
  EXPECT_EQ(texts.headline, u"Movie has stopped because of an unexpected error.");
  EXPECT_EQ(texts.message,
            u"A crash report was saved. Copy the details below and share them when you ask for "
            u"help.");
  EXPECT_EQ(texts.reportText, u"the report");
  EXPECT_EQ(texts.reportPath, u"/c/r.log");
  EXPECT_EQ(texts.copyDetailsLabel, u"Copy Details");
  EXPECT_EQ(texts.copiedDetailsFeedback, u"Copied");
  EXPECT_EQ(texts.copyCrashLogsLabel, u"Copy Crash Logs");
  EXPECT_EQ(texts.copyCrashLogsFailedFeedback, u"The crash logs could not be copied.");
  EXPECT_EQ(texts.openReportFolderLabel, u"Open Report Folder");
  EXPECT_EQ(texts.communityLabel, u"Join the Discord");
  EXPECT_EQ(texts.helpLink, u"https://example.org/help");
  EXPECT_EQ(texts.closeLabel, u"Close");
  EXPECT_EQ(texts.saveCrashLogsLabel, u"Save Crash Logs...");
  EXPECT_EQ(texts.savedFeedback, u"Saved");
  EXPECT_EQ(texts.saveDialogTitle, u"Save Crash Logs");
  EXPECT_EQ(texts.saveDialogFilterName, u"Zip archive");
  EXPECT_EQ(texts.saveFailedFeedback, u"The crash logs could not be saved to {0}.");
}

}  // namespace
}  // namespace crl::platform
