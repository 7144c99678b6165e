#include <gtest/gtest.h>

#include <memory>

#include "app/export_dialog/export_dialog.h"
#include "platform/time/monotonic_clock.h"

namespace rhv::app {
namespace {

constexpr int64_t kTickSecond = crl::kTicksPerSecond;

TEST(ExportBodyLayoutTest, ColumnsSitSideBySideOrStackByTheSpace) {
  struct Case {
    float width, height;
    bool wide, previewShown;
    crl::Rect preview, settings;
  };
  const Case cases[] = {
      {1800, 700, true, true, {0, 0, 460, 700}, {476, 0, 1324, 700}},
      {950, 700, true, true, {0, 0, 399, 700}, {415, 0, 535, 700}},
      {899, 600, false, true, {0, 0, 899, 204}, {0, 220, 899, 380}},
      {899, 800, false, true, {0, 0, 899, 240}, {0, 256, 899, 544}},
      {899, 200, false, false, {}, {0, 0, 899, 200}},
      {1000, 70, true, false, {}, {0, 0, 1000, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 10000 + c.height);
    auto preview = std::make_shared<crl::ui::Element>();
    auto settings = std::make_shared<crl::ui::Element>();
    auto body = std::make_shared<ExportBodyLayout>(preview, settings);
    const crl::Size desired = body->Measure({0, c.width, 0, c.height});
    EXPECT_FLOAT_EQ(desired.width, c.width);
    EXPECT_FLOAT_EQ(desired.height, std::min(160.0f, c.height));
    body->Arrange({0, 0, c.width, c.height});
    EXPECT_EQ(body->wide, c.wide);
    EXPECT_EQ(preview->visible, c.previewShown);
    if (c.previewShown) {
      EXPECT_FLOAT_EQ(preview->bounds.width, c.preview.width);
      EXPECT_FLOAT_EQ(preview->bounds.height, c.preview.height);
    }
    EXPECT_FLOAT_EQ(settings->bounds.x, c.settings.x);
    EXPECT_FLOAT_EQ(settings->bounds.y, c.settings.y);
    EXPECT_NEAR(settings->bounds.width, c.settings.width, 0.01f);
    EXPECT_NEAR(settings->bounds.height, c.settings.height, 0.01f);
  }
}

class ExportDialogFrameTest : public ::testing::Test {
 protected:
  ExportDialogFrameTest() {
    crl::platform::SetMonotonicClockForTesting([] { return 1000; });
    dialog = std::make_shared<ExportDialog>();
    dialog->frameRate = {25, 1};
    dialog->duration = 10 * kTickSecond;
  }
  ~ExportDialogFrameTest() override { crl::platform::SetMonotonicClockForTesting({}); }
  std::shared_ptr<ExportDialog> dialog;
};

TEST_F(ExportDialogFrameTest, TheCardIsCentredWithinItsLimits) {
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(dialog->accessibleName, u"Export Media");
  struct Case {
    float width, height, cardWidth, cardHeight;
  };
  const Case cases[] = {{1000, 700, 968, 668}, {2000, 1200, 1120, 936}, {20, 20, 0, 0}};
  dialog->SetVisible(true);
  for (const Case& c : cases) {
    dialog->Measure({c.width, c.width, c.height, c.height});
    dialog->Arrange({0, 0, c.width, c.height});
    EXPECT_FLOAT_EQ(dialog->card->bounds.width, c.cardWidth);
    EXPECT_FLOAT_EQ(dialog->card->bounds.height, c.cardHeight);
    EXPECT_FLOAT_EQ(dialog->card->bounds.x, (c.width - c.cardWidth) / 2);
  }
  for (const char16_t* id : {u"ExportWorkspaceBody",
                             u"ExportPreviewColumn",
                             u"ExportSettingsFrame",
                             u"ExportGroup.Destination",
                             u"ExportGroup.Video",
                             u"ExportFooter",
                             u"ExportActions",
                             u"ExportPreviewSeek",
                             u"ExportMarkerJump",
                             u"ExportGroup.Audio",
                             u"ExportAudioDeliveryRow",
                             u"ExportAudio",
                             u"ExportAudioFormat",
                             u"ExportAudioAdvancedToggle",
                             u"ExportAudioAdvancedGroup",
                             u"ExportAudioSampleRate",
                             u"ExportAudioChannels",
                             u"ExportAudioBitRate",
                             u"ExportGroup.Subtitles",
                             u"ExportCaptionPictureRow",
                             u"ExportCaptionPicture",
                             u"ExportCaptionFileRow",
                             u"ExportSubtitleFormat",
                             u"ExportSubtitleSourceRow",
                             u"ExportSubtitleSourceTrack",
                             u"ExportSubtitleReadingRow",
                             u"ExportSubtitleReadingRules",
                             u"ExportSubtitleHint",
                             u"ExportCaptionPictureHint"}) {
    EXPECT_TRUE(dialog->FindById(id)) << static_cast<int>(id[6]);
  }
}

TEST_F(ExportDialogFrameTest, PreviewButtonsStepFramesAndMarkers) {
  dialog->SetPreviewTime(2 * kTickSecond);
  const auto click = [&](const char16_t* id) {
    auto button = std::dynamic_pointer_cast<crl::ui::Button>(dialog->FindById(id));
    ASSERT_TRUE(button);
    button->onClick();
  };
  click(u"ExportStepForward");
  EXPECT_EQ(dialog->previewTime, 2 * kTickSecond + kTickSecond / 25);
  click(u"ExportStepBack");
  click(u"ExportStepBack");
  EXPECT_EQ(dialog->previewTime, 2 * kTickSecond - kTickSecond / 25);
  dialog->markerTimes = {kTickSecond, 3 * kTickSecond, 6 * kTickSecond};
  click(u"ExportNextMarker");
  EXPECT_EQ(dialog->previewTime, 3 * kTickSecond);
  click(u"ExportNextMarker");
  EXPECT_EQ(dialog->previewTime, 6 * kTickSecond);
  click(u"ExportNextMarker");
  EXPECT_EQ(dialog->previewTime, 6 * kTickSecond);
  click(u"ExportPrevMarker");
  EXPECT_EQ(dialog->previewTime, 3 * kTickSecond);
  dialog->markerChoice->onSelectionChanged(5);
  dialog->markerChoice->onSelectionChanged(-1);
  EXPECT_EQ(dialog->previewTime, 3 * kTickSecond);
  dialog->markerChoice->onSelectionChanged(0);
  EXPECT_EQ(dialog->previewTime, kTickSecond);
  dialog->previewMode->onSelectionChanged(0);
  EXPECT_EQ(dialog->outputPreview->kind, 0);
  EXPECT_EQ(dialog->outputPreview->accessibleName, u"Export Preview: Source");
}

TEST_F(ExportDialogFrameTest, CancelClosesAndDropsThePreviewFrame) {
  int closed = 0;
  dialog->onClosed = [&] { ++closed; };
  dialog->SetVisible(true);
  ExportPreviewFrame frame;
  dialog->ShowPreviewFrame(frame);
  ASSERT_TRUE(dialog->outputPreview->hasFrame);
  dialog->cancelButton->onClick();
  EXPECT_FALSE(dialog->visible);
  EXPECT_FALSE(dialog->outputPreview->hasFrame);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace rhv::app
