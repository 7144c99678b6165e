#include "platform/crash_dialog/crash_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace crl::platform {
namespace {

CrashDialogTexts SampleTexts() {
  CrashDialogTexts texts;
  texts.productName = u"Movie";
  texts.headline = u"Movie has stopped because of an unexpected error.";
  texts.message = u"A crash report was saved.";
  texts.reportText = u"Movie crash report\n==\n";
  texts.reportPath = u"/data/Crashes/rhv-crash-1.log";
  texts.copyDetailsLabel = u"Copy Details";
  texts.copiedDetailsFeedback = u"Copied";
  texts.copyCrashLogsLabel = u"Copy Crash Logs";
  texts.copyCrashLogsFailedFeedback = u"The crash logs could not be copied.";
  texts.openReportFolderLabel = u"Open Report Folder";
  texts.communityLabel = u"Join the Discord";
  texts.helpLink = u"https://example.org/help";
  texts.closeLabel = u"Close";
  texts.saveCrashLogsLabel = u"Save Crash Logs...";
  texts.savedFeedback = u"Saved";
  texts.saveDialogTitle = u"Save Crash Logs";
  texts.saveDialogFilterName = u"Zip archive";
  texts.saveFailedFeedback = u"The crash logs could not be saved to {0}.";
  return texts;
}

TEST(ToCrLfTest, PutsACarriageReturnBeforeEveryLineFeed) {
  EXPECT_EQ(ToCrLf(u"a\nb\n\nc"), u"a\r\nb\r\n\r\nc");
  EXPECT_EQ(ToCrLf(u"no breaks"), u"no breaks");
  EXPECT_EQ(ToCrLf(u""), u"");
}

// Labels measure 7 pixels a unit at 96 DPI, in proportion at others.
CrashDialogLayoutInputs Inputs(int dpi, std::optional<DialogRect> workArea) {
  CrashDialogLayoutInputs inputs;
  inputs.dpi = dpi;
  inputs.workArea = workArea;
  inputs.measureText = [dpi](std::u16string_view text) {
    return static_cast<int>(text.size()) * 7 * dpi / 96;
  };
  return inputs;
}

TEST(CrashDialogLayoutTest, OneRowOnAWideScreen) {
  const CrashDialogLayout layout =
      LayoutCrashDialog(SampleTexts(), Inputs(96, DialogRect{0, 0, 1920, 1080}));
  EXPECT_EQ(layout.window, (DialogRect{480, 200, 960, 680}));
  EXPECT_EQ(layout.icon, (DialogRect{16, 16, 32, 32}));
  EXPECT_EQ(layout.heading, (DialogRect{64, 18, 880, 22}));
  EXPECT_EQ(layout.message, (DialogRect{64, 44, 880, 44}));
  EXPECT_EQ(layout.rows, 1);
  // Widths: the larger of 96 and the label plus 28 ("Copy Crash Logs" is 15 units: 133).
  const std::vector<DialogRect> expected = {
      {16, 634, 112, 30},   // Copy Details: 12 units
      {136, 634, 133, 30},  // Copy Crash Logs
      {277, 634, 154, 30},  // Save Crash Logs...
      {439, 634, 154, 30},  // Open Report Folder
      {601, 634, 140, 30},  // Join the Discord
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(layout.buttons[i]) << i;
    EXPECT_EQ(*layout.buttons[i], expected[i]) << i;
  }
  EXPECT_EQ(layout.details, (DialogRect{16, 96, 928, 634 - 8 - 96}));
  EXPECT_EQ(layout.close, (DialogRect{960 - 16 - 96, 634, 96, 30}));
}

TEST(CrashDialogLayoutTest, WithoutAHelpLinkItsButtonTakesNoRoom) {
  CrashDialogTexts texts = SampleTexts();
  texts.helpLink.clear();
  const CrashDialogLayout layout = LayoutCrashDialog(texts, Inputs(96, DialogRect{0, 0, 900, 700}));
  EXPECT_FALSE(layout.buttons[4]);
  EXPECT_EQ(layout.rows, 1);
  EXPECT_EQ(layout.window.width, 810);
}

TEST(CrashDialogLayoutTest, ANarrowScreenWrapsTheButtons) {
  const CrashDialogLayout layout =
      LayoutCrashDialog(SampleTexts(), Inputs(96, DialogRect{100, 50, 600, 900}));
  EXPECT_EQ(layout.window, (DialogRect{100 + 30, 50 + 110, 540, 680}));
  // Limit: 540 - 32 - 96 - 8 = 404. Row 1: 112 + 8 + 133 + 8 + 154 = 415 > 404, so the third
  // button starts row 2 (154 + 8 + 154 = 316), the fifth fits there too? 316 + 8 + 140 > 404.
  EXPECT_EQ(layout.rows, 3);
  const int firstTop = 680 - 16 - 30 * 3 - 8 * 2;
  EXPECT_EQ(layout.buttons[0]->y, firstTop);
  EXPECT_EQ(layout.buttons[1]->y, firstTop);
  EXPECT_EQ(layout.buttons[2]->y, firstTop + 38);
  EXPECT_EQ(layout.buttons[2]->x, 16);
  EXPECT_EQ(layout.buttons[3]->y, firstTop + 38);
  EXPECT_EQ(layout.buttons[3]->x, 16 + 154 + 8);
  EXPECT_EQ(layout.buttons[4]->y, firstTop + 76);
  EXPECT_EQ(layout.details.y + layout.details.height, firstTop - 8);
  // The close button shares the last row, at the bottom right.
  EXPECT_EQ(layout.close, (DialogRect{540 - 16 - 96, firstTop + 76, 96, 30}));
}

TEST(CrashDialogLayoutTest, LengthsScaleWithTheDpiAndAnUnknownWorkAreaIsAssumed) {
  const CrashDialogLayout layout = LayoutCrashDialog(SampleTexts(), Inputs(144, std::nullopt));
  // 960 * 1.5 = 1440 is more than nine tenths of 1280.
  EXPECT_EQ(layout.window, (DialogRect{64, 40, 1152, 720}));
  EXPECT_EQ(layout.icon, (DialogRect{24, 24, 48, 48}));
  EXPECT_EQ(layout.heading.x, 96);
  EXPECT_EQ(layout.close.height, 45);
  EXPECT_EQ(layout.close.x + layout.close.width, 1152 - 24);
  EXPECT_EQ(layout.details.x, 24);
}

// Records what the controller does to its window.
class FakeWindow final : public CrashDialogWindow {
 public:
  void SetText(int control, std::u16string text) override { texts[control] = std::move(text); }
  void Hide(int control) override { hidden.push_back(control); }
  void StartTimer(int timer, int milliseconds) override {
    started.emplace_back(timer, milliseconds);
    running[timer] = true;
  }
  void StopTimer(int timer) override { running[timer] = false; }
  void End() override { ended = true; }
  NativeWindowHandle Handle() const override { return 77; }

  std::map<int, std::u16string> texts;
  std::vector<int> hidden;
  std::vector<std::pair<int, int>> started;
  std::map<int, bool> running;
  bool ended = false;
};

class FakeActions final : public CrashDialogActions {
 public:
  bool CopyText(std::u16string_view text) override {
    copied = text;
    return copyWorks;
  }
  bool CopyCrashLogs(const CrashDialogTexts&) override { return copyLogsWorks; }
  bool SaveCrashLogs(NativeWindowHandle owner, const CrashDialogTexts&,
                     std::filesystem::path* chosen) override {
    saveOwner = owner;
    *chosen = saveChosen;
    return saveWorks;
  }
  void ShowError(NativeWindowHandle owner, std::u16string title, std::u16string text) override {
    errors.push_back({owner, std::move(title), std::move(text)});
  }
  void RevealReport(std::u16string_view path) override { revealed = path; }
  void OpenLink(std::u16string_view link) override { opened = link; }

  struct Error {
    NativeWindowHandle owner;
    std::u16string title;
    std::u16string text;
  };
  bool copyWorks = true;
  bool copyLogsWorks = true;
  bool saveWorks = true;
  std::filesystem::path saveChosen;
  std::u16string copied;
  NativeWindowHandle saveOwner = 0;
  std::vector<Error> errors;
  std::u16string revealed;
  std::u16string opened;
};

class CrashDialogControllerTest : public ::testing::Test {
 protected:
  CrashDialogTexts texts_ = SampleTexts();
  FakeWindow window_;
  FakeActions actions_;
  CrashDialogController controller_{texts_, window_, actions_};
};

TEST_F(CrashDialogControllerTest, InitialisationFillsEveryControl) {
  controller_.Initialize();
  EXPECT_EQ(window_.texts[kCrashDialogHeading], texts_.headline);
  EXPECT_EQ(window_.texts[kCrashDialogMessage], texts_.message);
  EXPECT_EQ(window_.texts[kCrashDialogDetails], texts_.reportText);
  EXPECT_EQ(window_.texts[kCrashDialogCopyDetails], u"Copy Details");
  EXPECT_EQ(window_.texts[kCrashDialogCopyCrashLogs], u"Copy Crash Logs");
  EXPECT_EQ(window_.texts[kCrashDialogSaveCrashLogs], u"Save Crash Logs...");
  EXPECT_EQ(window_.texts[kCrashDialogOpenReportFolder], u"Open Report Folder");
  EXPECT_EQ(window_.texts[kCrashDialogHelpLink], u"Join the Discord");
  EXPECT_EQ(window_.texts[kCrashDialogClose], u"Close");
  EXPECT_TRUE(window_.hidden.empty());

  texts_.helpLink.clear();
  controller_.Initialize();
  EXPECT_EQ(window_.hidden, std::vector<int>{kCrashDialogHelpLink});
}

TEST_F(CrashDialogControllerTest, CopiedShowsOnlyWhenTheDetailsWereCopied) {
  actions_.copyWorks = false;
  controller_.Initialize();
  EXPECT_TRUE(controller_.OnCommand(kCrashDialogCopyDetails));
  EXPECT_EQ(actions_.copied, u"Movie crash report\r\n==\r\n");
  EXPECT_EQ(window_.texts[kCrashDialogCopyDetails], u"Copy Details");
  EXPECT_TRUE(window_.started.empty());

  actions_.copyWorks = true;
  controller_.OnCommand(kCrashDialogCopyDetails);
  controller_.OnCommand(kCrashDialogCopyDetails);
  EXPECT_EQ(window_.texts[kCrashDialogCopyDetails], u"Copied");
  // The second press starts the timer over.
  const std::vector<std::pair<int, int>> started = {{kCopyDetailsLabelTimer, 1500},
                                                    {kCopyDetailsLabelTimer, 1500}};
  EXPECT_EQ(window_.started, started);
  controller_.OnTimer(kCopyDetailsLabelTimer);
  EXPECT_FALSE(window_.running[kCopyDetailsLabelTimer]);
  EXPECT_EQ(window_.texts[kCrashDialogCopyDetails], u"Copy Details");
}

TEST_F(CrashDialogControllerTest, CopyingTheLogsGivesFeedbackOrAnErrorBox) {
  controller_.OnCommand(kCrashDialogCopyCrashLogs);
  EXPECT_EQ(window_.texts[kCrashDialogCopyCrashLogs], u"Copied");
  EXPECT_EQ(window_.started.back(), std::make_pair(int{kCopyCrashLogsLabelTimer}, 1500));
  controller_.OnTimer(kCopyCrashLogsLabelTimer);
  EXPECT_EQ(window_.texts[kCrashDialogCopyCrashLogs], u"Copy Crash Logs");

  actions_.copyLogsWorks = false;
  controller_.OnCommand(kCrashDialogCopyCrashLogs);
  ASSERT_EQ(actions_.errors.size(), 1u);
  EXPECT_EQ(actions_.errors[0].owner, 77u);
  EXPECT_EQ(actions_.errors[0].title, u"Movie");
  EXPECT_EQ(actions_.errors[0].text, u"The crash logs could not be copied.");
  EXPECT_FALSE(window_.ended);
}

TEST_F(CrashDialogControllerTest, SavingReportsSuccessFailureAndNothingOnCancel) {
  controller_.OnCommand(kCrashDialogSaveCrashLogs);
  EXPECT_EQ(actions_.saveOwner, 77u);
  EXPECT_EQ(window_.texts[kCrashDialogSaveCrashLogs], u"Saved");
  EXPECT_EQ(window_.started.back(), std::make_pair(int{kSaveCrashLogsLabelTimer}, 1500));
  controller_.OnTimer(kSaveCrashLogsLabelTimer);
  EXPECT_EQ(window_.texts[kCrashDialogSaveCrashLogs], u"Save Crash Logs...");

  actions_.saveWorks = false;
  controller_.OnCommand(kCrashDialogSaveCrashLogs);  // cancelled: no path
  EXPECT_TRUE(actions_.errors.empty());

  actions_.saveChosen = "/media/stick/logs.zip";
  controller_.OnCommand(kCrashDialogSaveCrashLogs);
  ASSERT_EQ(actions_.errors.size(), 1u);
  EXPECT_EQ(actions_.errors[0].text,
            u"The crash logs could not be saved to /media/stick/logs.zip.");
}

TEST_F(CrashDialogControllerTest, FolderLinkAndClosing) {
  EXPECT_TRUE(controller_.OnCommand(kCrashDialogOpenReportFolder));
  EXPECT_EQ(actions_.revealed, u"/data/Crashes/rhv-crash-1.log");
  EXPECT_TRUE(controller_.OnCommand(kCrashDialogHelpLink));
  EXPECT_EQ(actions_.opened, u"https://example.org/help");
  EXPECT_FALSE(controller_.OnCommand(555));
  EXPECT_FALSE(window_.ended);

  for (const int closing : {int{kCrashDialogClose}, int{kCrashDialogOk}}) {
    window_.ended = false;
    EXPECT_TRUE(controller_.OnCommand(closing));
    EXPECT_TRUE(window_.ended);
  }
  window_.ended = false;
  controller_.OnClose();
  EXPECT_TRUE(window_.ended);
}

TEST(ShowCrashDialogTest, WithoutAPresenterTheDialogCountsAsSuppressed) {
  EXPECT_FALSE(ShowCrashDialog(SampleTexts()));
  std::u16string shown;
  SetCrashDialogPresenter([&](const CrashDialogTexts& texts) { shown = texts.headline; });
  EXPECT_TRUE(ShowCrashDialog(SampleTexts()));
  EXPECT_EQ(shown, u"Movie has stopped because of an unexpected error.");
  SetCrashDialogPresenter({});
  EXPECT_FALSE(ShowCrashDialog(SampleTexts()));
}

}  // namespace
}  // namespace crl::platform
