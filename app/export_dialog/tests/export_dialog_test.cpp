#include "app/export_dialog/export_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "export/formats/export_formats.h"
#include "platform/time/monotonic_clock.h"

namespace rhv::app {
namespace {

constexpr int64_t kSecond = crl::kTicksPerSecond;
constexpr int64_t kHundredth = kSecond / 100;

class ExportDialogTest : public ::testing::Test {
 protected:
  ExportDialogTest() {
    crl::platform::SetMonotonicClockForTesting([this] { return now; });
    dialog = std::make_shared<ExportDialog>();
    dialog->frameRate = {25, 1};
    dialog->duration = 10 * kSecond;
    dialog->onPreviewTimeChanged = [this] { ++previewRequests; };
  }
  ~ExportDialogTest() override { crl::platform::SetMonotonicClockForTesting({}); }

  int64_t now = 1000;
  int previewRequests = 0;
  std::shared_ptr<ExportDialog> dialog;
};

TEST_F(ExportDialogTest, PreviewTimeSnapsToFrameStartsWithinTheSequence) {
  struct Case {
    int64_t asked;
    int64_t stored;
  };
  const Case cases[] = {{10 * kSecond, 996 * kHundredth}, {301 * kHundredth, 3 * kSecond},
                        {-kSecond, 0},                     {INT64_MAX, 996 * kHundredth},
                        {INT64_MIN, 0},                    {4 * kSecond, 4 * kSecond}};
  for (const Case& c : cases) {
    dialog->SetPreviewTime(c.asked);
    EXPECT_EQ(dialog->previewTime, c.stored) << c.asked;
    EXPECT_EQ(dialog->previewTimeField->value, c.stored);
    EXPECT_FLOAT_EQ(dialog->previewSlider->value, static_cast<float>(static_cast<double>(c.stored) / (996 * kHundredth)));
  }
  EXPECT_FLOAT_EQ(dialog->previewSlider->step, 4.0f / 996);
}

TEST_F(ExportDialogTest, OnlyAChangedTimeIsASeekAndAsksForAFrame) {
  dialog->SetPreviewTime(2 * kSecond);
  EXPECT_EQ(previewRequests, 1);
  EXPECT_EQ(dialog->lastSeekMilliseconds, 1000);
  now = 2000;
  dialog->SetPreviewTime(2 * kSecond + 1);  // the same frame
  EXPECT_EQ(previewRequests, 1);
  EXPECT_EQ(dialog->lastSeekMilliseconds, 1000);
  dialog->previewTimeField->onValueChanged(5 * kSecond);  // the user's own entry
  EXPECT_EQ(dialog->previewTime, 5 * kSecond);
  EXPECT_EQ(previewRequests, 2);
  EXPECT_EQ(dialog->lastSeekMilliseconds, 2000);
}

TEST_F(ExportDialogTest, WithoutARateOrLengthThePreviewStaysAtZero) {
  dialog->frameRate = {0, 1};
  dialog->SetPreviewTime(3 * kSecond);
  EXPECT_EQ(dialog->previewTime, 0);
  EXPECT_EQ(dialog->previewSlider->value, 0);
  EXPECT_EQ(dialog->previewSlider->step, 0);
}

TEST_F(ExportDialogTest, InAndOutFromThePreviewKeepARangeOfAtLeastAFrame) {
  struct Case {
    int64_t preview;
    int64_t in;
    int64_t out;
    bool setIn;
    int64_t expectedIn;
    int64_t expectedOut;
  };
  const Case cases[] = {
      {2 * kSecond, 0, 0, false, 0, 204 * kHundredth},                    // Out takes in the shown frame
      {996 * kHundredth, 0, 5 * kSecond, true, 996 * kHundredth, 10 * kSecond},
      {3 * kSecond, 1 * kSecond, 5 * kSecond, true, 3 * kSecond, 5 * kSecond},
      {996 * kHundredth, 0, 10 * kSecond, false, 0, 10 * kSecond},       // limited to the length
      {1 * kSecond, 6 * kSecond, 8 * kSecond, false, 0, 104 * kHundredth},  // In past Out goes back to 0
  };
  for (const Case& c : cases) {
    dialog->SetPreviewTime(c.preview);
    dialog->customIn = c.in;
    dialog->customOut = c.out;
    if (c.setIn) dialog->SetInFromPreview();
    else dialog->SetOutFromPreview();
    EXPECT_EQ(dialog->customIn, c.expectedIn) << c.preview;
    EXPECT_EQ(dialog->customOut, c.expectedOut) << c.preview;
    EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeCustom);
    EXPECT_EQ(dialog->rangeControl->selectedIndex, ExportDialog::kRangeCustom);
    EXPECT_EQ(dialog->previewRequest.in, c.expectedIn);
    EXPECT_EQ(dialog->previewRequest.out, c.expectedOut);
  }
}

TEST_F(ExportDialogTest, RangeModesFallBackWhenTheirRangeIsMissing) {
  dialog->SetRangeMode(ExportDialog::kRangeInOut, true);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeSequence);
  EXPECT_EQ(dialog->summaryCard->titleLabel->text, u"Sequence");
  dialog->SetRangeMode(ExportDialog::kRangePreview, true);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeSequence);
  dialog->inMark = 2 * kSecond;
  dialog->outMark = 2 * kSecond;
  dialog->SetRangeMode(ExportDialog::kRangeInOut, true);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeSequence) << "an empty In/Out span";
  dialog->outMark = 4 * kSecond;
  dialog->SetRangeMode(ExportDialog::kRangeInOut, true);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeInOut);
  EXPECT_EQ(dialog->previewRequest.in, 2 * kSecond);
  dialog->SetRangeMode(ExportDialog::kRangeCustom, true);
  EXPECT_EQ(dialog->customOut, 10 * kSecond) << "an empty custom range becomes the whole sequence";
  dialog->SetRangeMode(7, true);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangeSequence);
  // The user's own choice of a segment goes through the same rules.
  dialog->previewRangeAvailable = true;
  dialog->rangeControl->onSelectionChanged(ExportDialog::kRangePreview);
  EXPECT_EQ(dialog->rangeMode, ExportDialog::kRangePreview);
}

TEST_F(ExportDialogTest, RotationsAreQuarterTurnsOrNone) {
  const std::pair<int32_t, int32_t> cases[] = {{-90, 270}, {45, 0}, {450, 90}, {180, 180},
                                               {-720, 0},  {270, 270}, {INT32_MIN, 0}};
  for (const auto& [asked, stored] : cases) {
    dialog->SetRotation(asked);
    EXPECT_EQ(dialog->rotation, stored) << asked;
    EXPECT_EQ(dialog->rotateControl->selectedIndex, stored / 90);
    EXPECT_EQ(dialog->previewRequest.rotation, stored);
  }
}

TEST_F(ExportDialogTest, QueueModeNamesTheAcceptButton) {
  dialog->SetQueueMode(true);
  EXPECT_EQ(dialog->acceptButton->text, u"Add to Queue");
  dialog->SetQueueMode(false);
  EXPECT_EQ(dialog->acceptButton->text, u"Export");
}

TEST_F(ExportDialogTest, ChoosingAFormatSwapsTheExtensionAndChecksVideo) {
  struct Case {
    std::u16string path;
    int32_t codec;
    std::u16string expected;
    bool flagKept;
  };
  const Case cases[] = {
      {u"/tmp/clip.mp4", 3, u"/tmp/clip.mov", false},
      {u"/tmp/clip.MOV", 3, u"/tmp/clip.mov", false},  // compared exactly
      {u"/tmp/clip.mov", 3, u"/tmp/clip.mov", true},
      {u"/tmp/v1.0/clip", 1, u"/tmp/v1.0/clip.mp4", false},
      {u"/tmp/.hidden", 5, u"/tmp/.hidden.mkv", false},
      {u"/tmp/a:b.mp4", 4, u"/tmp/a:b.mxf", false},  // ':' is an ordinary character
      {u"/tmp/..", 1, u"/tmp/...mp4", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dialog->SetDestination(c.path, true));
    dialog->videoCheck->SetChecked(false);
    dialog->ApplyFormat(c.codec);
    EXPECT_EQ(dialog->destinationPath, c.expected) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(dialog->destinationField->Path(), c.expected);
    EXPECT_EQ(dialog->destinationFlag, c.flagKept);
    EXPECT_TRUE(dialog->videoCheck->checked);
    EXPECT_EQ(dialog->formatId, c.codec);
    EXPECT_EQ(dialog->formatKey, exporting::FindExportFormatByVideoCodec(c.codec)->id);
  }
}

TEST_F(ExportDialogTest, UnknownAndAudioOnlyCodecsChangeNothing) {
  dialog->SetDestination(u"/tmp/clip.mp4", true);
  dialog->videoCheck->SetChecked(false);
  for (const int32_t codec : {0, 7, -1}) {
    dialog->ApplyFormat(codec);
    EXPECT_EQ(dialog->formatKey, "h264-mp4");
    EXPECT_FALSE(dialog->videoCheck->checked) << "no format, so no video to switch on";
    EXPECT_EQ(dialog->destinationPath, u"/tmp/clip.mp4");
  }
}

TEST_F(ExportDialogTest, FormatButtonsAreTheShippedVideoFormatsButGif) {
  std::vector<std::u16string> ids;
  for (const auto& button : dialog->formatButtons) ids.push_back(button->automationId);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"ExportFormatH264", u"ExportFormatHEVC", u"ExportFormatProRes",
                                              u"ExportFormatDNxHR", u"ExportFormatFFV1"}));
  dialog->formatButtons[2]->Activate();
  EXPECT_EQ(dialog->formatKey, "prores-mov");
  for (size_t i = 0; i < dialog->formatButtons.size(); ++i) {
    EXPECT_EQ(dialog->formatButtons[i]->checked, i == 2);
  }
}

TEST_F(ExportDialogTest, DestinationNamesTheFieldAndUserEditsClearTheFlag) {
  EXPECT_TRUE(dialog->SetDestination(u"", true));
  EXPECT_EQ(dialog->destinationField->accessibleName, u"Export Destination");
  EXPECT_TRUE(dialog->destinationFlag) << "the dialog's own write keeps the flag";
  EXPECT_TRUE(dialog->SetDestination(u"/out/film.mp4", true));
  EXPECT_EQ(dialog->destinationField->accessibleName, u"Export Destination, /out/film.mp4");
  EXPECT_EQ(dialog->destinationField->tooltipText, u"/out/film.mp4");
  dialog->destinationField->SetPath(u"/out/other.mp4");  // as the user's typing arrives
  EXPECT_EQ(dialog->destinationPath, u"/out/other.mp4");
  EXPECT_FALSE(dialog->destinationFlag);
}

TEST_F(ExportDialogTest, APathHoldingNulIsRefusedAndChangesNothing) {
  ASSERT_TRUE(dialog->SetDestination(u"/out/film.mp4", true));
  EXPECT_FALSE(dialog->SetDestination(std::u16string(u"/out/film\0.mp4", 14), false));
  EXPECT_EQ(dialog->destinationPath, u"/out/film.mp4");
  EXPECT_EQ(dialog->destinationField->Path(), u"/out/film.mp4");
  EXPECT_TRUE(dialog->destinationFlag);
}

TEST_F(ExportDialogTest, TheSummaryFollowsTheEstimate) {
  EXPECT_EQ(dialog->summaryCard->detailLabel->text, u"Checking the export...");
  dialog->SetSizeEstimate({true, 3u << 20, 0, {}});
  EXPECT_EQ(dialog->summaryCard->detailLabel->text, u"Estimated size 3 MB.");
  dialog->SetSizeEstimate({true, 3u << 20, 125, {}});
  EXPECT_EQ(dialog->summaryCard->detailLabel->text,
            u"Estimated size 3 MB, estimated time about 2:05 at the speed of your last export.");
}

TEST_F(ExportDialogTest, PreviewFramesAndStatusReachThePreviewOnlyWhenItIsShown) {
  dialog->previewEnabled = false;
  dialog->ShowPreviewFrame({64, 36, 0, {}});
  dialog->ShowPreviewStatus(2, u"Failed");
  EXPECT_FALSE(dialog->outputPreview->hasFrame);
  EXPECT_EQ(dialog->outputPreview->statusCode, 0);
  dialog->previewEnabled = true;
  dialog->ShowPreviewFrame({64, 36, 0, {}});
  EXPECT_TRUE(dialog->outputPreview->hasFrame);
}

}  // namespace
}  // namespace rhv::app
