#include "app/export_dialog/export_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// As the user's click arrives: the box flips, then its handler runs.
void ToggleByUser(crl::ui::CheckBox& box) {
  box.SetChecked(!box.checked);
  box.onChange(box.checked);
}

TEST_F(ExportDialogTest, TurningOffTheLastStreamTurnsTheOtherBackOn) {
  struct Case {
    bool video, audio;
    bool toggleVideo;
    bool expectedVideo, expectedAudio;
  };
  const Case cases[] = {
      {true, true, true, false, true},   {true, true, false, true, false},
      {false, true, false, true, false},  // audio off with video off brings video back
      {true, false, true, false, true},   // and the other way round
      {false, true, true, true, true},
  };
  for (const Case& c : cases) {
    dialog->videoCheck->SetChecked(c.video);
    dialog->audioCheck->SetChecked(c.audio);
    ToggleByUser(c.toggleVideo ? *dialog->videoCheck : *dialog->audioCheck);
    EXPECT_EQ(dialog->videoCheck->checked, c.expectedVideo) << c.video << c.audio << c.toggleVideo;
    EXPECT_EQ(dialog->audioCheck->checked, c.expectedAudio) << c.video << c.audio << c.toggleVideo;
    EXPECT_EQ(dialog->audioFormatChoice->enabled, c.expectedAudio);
    if (!c.expectedAudio) {
      EXPECT_EQ(dialog->audioFormatChoice->disabledTooltip,
                u"Turn on Export Audio to change audio delivery settings.");
    }
  }
}

TEST_F(ExportDialogTest, AudioFormatsAreOnePerCodecAndChoosingOneSelectsItsDelivery) {
  EXPECT_EQ(dialog->audioFormatChoice->items, (std::vector<std::u16string>{u"AAC", u"PCM"}));
  EXPECT_EQ(dialog->audioFormatChoice->selectedIndex, 0) << "H.264 MP4 carries AAC";
  ASSERT_TRUE(dialog->SetDestination(u"/out/film.mp4", true));
  dialog->audioFormatChoice->SetSelectedIndex(1, true);
  EXPECT_EQ(dialog->formatKey, "prores-mov");
  EXPECT_EQ(dialog->destinationPath, u"/out/film.mov");
  EXPECT_FALSE(dialog->destinationFlag);
  EXPECT_EQ(dialog->audioFormatChoice->selectedIndex, 1);
  EXPECT_TRUE(dialog->formatButtons[2]->checked);
  dialog->audioFormatChoice->onSelectionChanged(2);  // past the list: ignored
  dialog->audioFormatChoice->onSelectionChanged(-1);
  EXPECT_EQ(dialog->formatKey, "prores-mov");
}

TEST_F(ExportDialogTest, AFormatWithoutOneStreamTurnsItOffAndDisablesIt) {
  ASSERT_TRUE(dialog->SetDestination(u"/out/film.mp4", true));
  dialog->SelectFormat(*exporting::FindExportFormat("wav"), true);
  EXPECT_EQ(dialog->destinationPath, u"/out/film.wav");
  EXPECT_EQ(dialog->formatId, 0);
  EXPECT_FALSE(dialog->videoCheck->checked);
  EXPECT_FALSE(dialog->videoCheck->enabled);
  EXPECT_EQ(dialog->videoCheck->disabledTooltip, u"This container has no video stream.");
  EXPECT_TRUE(dialog->audioCheck->checked);
  EXPECT_EQ(dialog->audioFormatChoice->selectedIndex, 1);
  // A video codec button brings video back.
  dialog->ApplyFormat(1);
  EXPECT_TRUE(dialog->videoCheck->checked);
  EXPECT_TRUE(dialog->videoCheck->enabled);
  EXPECT_EQ(dialog->destinationPath, u"/out/film.mp4");
  dialog->SelectFormat(*exporting::FindExportFormat("gif"), false);
  EXPECT_FALSE(dialog->audioCheck->checked);
  EXPECT_EQ(dialog->audioCheck->disabledTooltip, u"This container has no audio stream.");
  EXPECT_EQ(dialog->audioFormatChoice->disabledTooltip, u"This container has no audio stream.");
  EXPECT_EQ(dialog->audioFormatChoice->selectedIndex, -1);
  EXPECT_EQ(dialog->destinationPath, u"/out/film.mp4") << "no extension rewrite was asked";
}

TEST_F(ExportDialogTest, AdvancedAudioSettingsShowAndSetTheDelivery) {
  EXPECT_FALSE(dialog->audioAdvancedGroup->visible);
  EXPECT_EQ(dialog->audioAdvancedToggle->text, u"Show Advanced");
  dialog->audioAdvancedToggle->Activate();
  EXPECT_TRUE(dialog->audioAdvancedShown);
  EXPECT_TRUE(dialog->audioAdvancedGroup->visible);
  EXPECT_EQ(dialog->audioAdvancedToggle->text, u"Hide Advanced");
  EXPECT_EQ(dialog->audioAdvancedToggle->accessibleName, u"Hide Advanced Audio Settings");
  EXPECT_EQ(dialog->audioAdvancedToggle->tooltipText,
            u"Hide audio sample rate, channel layout, and bit rate settings.");
  dialog->audioAdvancedToggle->Activate();
  EXPECT_FALSE(dialog->audioAdvancedGroup->visible);
  EXPECT_EQ(dialog->audioAdvancedToggle->accessibleName, u"Show Advanced Audio Settings");

  EXPECT_EQ(dialog->sampleRateChoice->items.size(), 12u);
  EXPECT_EQ(dialog->sampleRateChoice->items[0], u"Match Source");
  EXPECT_EQ(dialog->sampleRateChoice->items[6], u"44100 Hz");
  EXPECT_EQ(dialog->sampleRateChoice->selectedIndex, 7) << "48000 Hz";
  EXPECT_EQ(dialog->channelChoice->selectedIndex, 2) << "Stereo";
  dialog->sampleRateChoice->SetSelectedIndex(0, true);
  dialog->channelChoice->SetSelectedIndex(3, true);
  EXPECT_EQ(dialog->audioSampleRate, 0);
  EXPECT_EQ(dialog->audioChannelCount, 6);
  dialog->channelChoice->onSelectionChanged(4);
  EXPECT_EQ(dialog->audioChannelCount, 6);
  EXPECT_DOUBLE_EQ(dialog->audioBitRateField->value, 320);
  dialog->audioBitRateField->SetValue(192, true);
  EXPECT_EQ(dialog->audioBitRate, 192000);
}

TEST_F(ExportDialogTest, SubtitleChoicesFollowVideoTranscriptsAndTheContainer) {
  using D = ExportDialog;
  struct Case {
    const char* format;
    bool video, transcripts;
    std::vector<uint8_t> supported;
    uint8_t stored;
    std::vector<std::u16string> labels;
    uint8_t expected;
    const char16_t* hint;
  };
  const Case cases[] = {
      {"h264-mp4",
       true,
       true,
       {D::kSubtitleEmbedded, D::kSubtitleSubRip},
       D::kSubtitleSubRip,
       {u"None", u"Embedded Timed Text", u"SubRip Sidecar (.srt)"},
       D::kSubtitleSubRip,
       u""},
      {"ffv1-mkv",
       true,
       true,
       {D::kSubtitleEmbedded, D::kSubtitleWebVtt},
       D::kSubtitleSubRip,
       {u"None", u"Embedded SubRip", u"WebVTT Sidecar (.vtt)"},
       D::kSubtitleEmbedded,
       u""},  // not offered: the first
      {"h264-mp4", true, true, {}, D::kSubtitleSubRip, {u"None"}, D::kSubtitleNone, u""},
      {"h264-mp4",
       true,
       false,
       {D::kSubtitleSubRip},
       D::kSubtitleSubRip,
       {u"None"},
       D::kSubtitleNone,
       u"No transcript available."},
      {"h264-mp4",
       false,
       true,
       {D::kSubtitleSubRip},
       D::kSubtitleSubRip,
       {u"None"},
       D::kSubtitleNone,
       u"Turn on Export Video to write subtitles."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.video ? " video" : "") +
                 (c.transcripts ? " transcripts" : ""));
    dialog->hasTranscriptClips = c.transcripts;
    dialog->supportedSubtitleFormats = c.supported;
    dialog->subtitleFormat = c.stored;
    dialog->SelectFormat(*exporting::FindExportFormat(c.format), false);
    dialog->videoCheck->SetChecked(c.video);
    dialog->audioCheck->SetChecked(true);
    dialog->videoCheck->onChange(c.video);
    EXPECT_EQ(dialog->subtitleFormatChoice->items, c.labels);
    EXPECT_EQ(dialog->subtitleFormat, c.expected);
    EXPECT_EQ(dialog->subtitleFormatChoice->selectedIndex,
              static_cast<int32_t>(std::find(dialog->offeredSubtitleFormats.begin(),
                                             dialog->offeredSubtitleFormats.end(), c.expected) -
                                   dialog->offeredSubtitleFormats.begin()));
    EXPECT_EQ(dialog->subtitleFormatChoice->enabled, c.video && c.transcripts);
    EXPECT_EQ(dialog->subtitleSourceRow->visible, c.expected != D::kSubtitleNone);
    EXPECT_EQ(dialog->subtitleReadingRow->visible, c.expected != D::kSubtitleNone);
    EXPECT_EQ(dialog->subtitleHint->text, c.hint);
    EXPECT_EQ(dialog->subtitleHint->visible, *c.hint != 0);
  }
  EXPECT_EQ(dialog->subtitleFormatChoice->disabledTooltip,
            u"Turn on Export Video to write subtitles.");
  EXPECT_EQ(dialog->captionPictureChoice->disabledTooltip,
            u"Turn on Export Video to burn in captions.");
}

TEST_F(ExportDialogTest, SubtitleChoicesKeepTheUsersPicks) {
  dialog->hasTranscriptClips = true;
  dialog->supportedSubtitleFormats = {ExportDialog::kSubtitleSubRip, ExportDialog::kSubtitleWebVtt};
  dialog->ApplyFormat(1);
  dialog->subtitleFormatChoice->SetSelectedIndex(2, true);
  EXPECT_EQ(dialog->subtitleFormat, ExportDialog::kSubtitleWebVtt);
  ASSERT_TRUE(dialog->subtitleSourceRow->visible);
  dialog->subtitleSourceChoice->SetItems({u"Dialogue", u"Notes (Disabled)"});
  dialog->readingRulesChoice->SetItems({u"Transcript Rules", u"Saved Caption Rules"});
  dialog->readingRulesChoice->SetSelectedIndex(1, true);
  EXPECT_EQ(dialog->readingRulesIndex, 1);
  dialog->subtitleSourceChoice->SetSelectedIndex(1, true);
  EXPECT_EQ(dialog->subtitleSourceIndex, 1);
  EXPECT_EQ(dialog->readingRulesIndex, -1) << "rules saved for another track are dropped";
  EXPECT_EQ(dialog->readingRulesChoice->selectedIndex, -1);
  dialog->subtitleSourceChoice->onSelectionChanged(5);
  EXPECT_EQ(dialog->subtitleSourceIndex, 1);

  EXPECT_FALSE(dialog->captionPictureRow->visible);
  dialog->captionPictureChoice->SetSelectedIndex(0, true);
  EXPECT_TRUE(dialog->burnInCaptions);
  EXPECT_TRUE(dialog->captionPictureRow->visible) << "burn-in is never hidden";
  EXPECT_EQ(
      dialog->captionPictureHint->text,
      u"Burned-in captions are part of the picture and cannot be turned off during playback.");
  ToggleByUser(*dialog->videoCheck);  // video off clears burn-in and the subtitle file
  EXPECT_FALSE(dialog->burnInCaptions);
  EXPECT_EQ(dialog->subtitleFormat, ExportDialog::kSubtitleNone);
  EXPECT_EQ(dialog->captionPictureChoice->selectedIndex, 1);
}

}  // namespace
}  // namespace rhv::app
