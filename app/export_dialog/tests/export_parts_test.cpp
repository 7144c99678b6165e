#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/export_dialog/export_output_preview.h"
#include "app/export_dialog/export_progress_dialog.h"
#include "app/export_dialog/export_summary_card.h"
#include "app/export_dialog/resolution_control.h"
#include "ui/theme/style.h"

namespace rhv::app {
namespace {

TEST(ResolutionControlTest, CustomSizesAreEvenAndWithinBounds) {
  struct Case {
    int32_t w, h;
    int32_t expectedW, expectedH;
  };
  const Case cases[] = {{1001, 15, 1002, 16},     {20000, 600, 16384, 600}, {0, 720, 0, 0},
                        {1280, -1, 0, 0},         {16383, 16384, 16384, 16384}, {2, 3, 16, 16},
                        {INT32_MAX, INT32_MAX, 16384, 16384}};
  for (const Case& c : cases) {
    ResolutionControl control;
    control.SetCustomSize(c.w, c.h);
    EXPECT_EQ(control.width, c.expectedW) << c.w << "x" << c.h;
    EXPECT_EQ(control.height, c.expectedH) << c.w << "x" << c.h;
  }
}

TEST(ResolutionControlTest, TheRatioFollowsTheChosenSizeOrTheSource) {
  ResolutionControl control;
  control.SetSourceSize(0, -5);
  EXPECT_EQ(control.sourceWidth, 1920);
  EXPECT_EQ(control.sourceHeight, 1080);
  control.SetSourceSize(1000, 500);
  control.SetCustomSize(0, 0);
  EXPECT_DOUBLE_EQ(control.aspectRatio, 2.0);
  EXPECT_EQ(control.sizeLabel->text, u"Source (1000 \u00D7 500)");
  control.SetCustomSize(640, 480);
  EXPECT_DOUBLE_EQ(control.aspectRatio, 640.0 / 480);
  EXPECT_EQ(control.sizeLabel->text, u"640 \u00D7 480");
  EXPECT_EQ(control.ratioLabel->text, u"1.333");
}

TEST(ExportSummaryCardTest, NotesAreFormattedAndColouredByTone) {
  ExportSummaryCard card;
  card.SetTitleAndValue(u"Sequence", u"1:00");
  card.SetDetail(u"H.264");
  EXPECT_EQ(card.accessibleName, u"Output Review. Sequence 1:00 H.264");
  EXPECT_FALSE(card.noteLabel->visible);

  card.SetNote(u"{0} of {1} frames", ExportSummaryCard::kToneWarning, {u"3", u"9"});
  EXPECT_TRUE(card.noteLabel->visible);
  EXPECT_TRUE(card.noteLabel->verbatim);
  EXPECT_EQ(card.noteLabel->text, u"3 of 9 frames");
  EXPECT_EQ(card.noteLabel->foregroundToken, crl::ui::style_token::warning);
  EXPECT_EQ(card.accessibleName, u"Output Review. Sequence 1:00 H.264 3 of 9 frames");

  card.SetNote(u"Ready", 9, {});
  EXPECT_FALSE(card.noteLabel->verbatim) << "looked up by the label itself";
  EXPECT_EQ(card.noteLabel->foregroundToken, crl::ui::style_token::warning) << "an unknown tone keeps the colour";
  card.SetNote(u"Broken", ExportSummaryCard::kToneError, {});
  EXPECT_EQ(card.noteLabel->foregroundToken, crl::ui::style_token::error);
  card.SetNote(u"", ExportSummaryCard::kToneNormal, {});
  EXPECT_FALSE(card.noteLabel->visible);
  EXPECT_EQ(card.noteLabel->foregroundToken, crl::ui::style_token::textSecondary);
  EXPECT_EQ(card.accessibleName, u"Output Review. Sequence 1:00 H.264");
}

TEST(ExportSummaryCardTest, TheActionShowsOnlyWithCaptionAndCallback) {
  ExportSummaryCard card;
  int runs = 0;
  card.SetAction(u"Open Folder", nullptr);
  EXPECT_FALSE(card.actionButton->visible);
  card.SetAction(u"", [&] { ++runs; });
  EXPECT_FALSE(card.actionButton->visible);
  card.SetAction(u"Open Folder", [&] { ++runs; });
  EXPECT_TRUE(card.actionButton->visible);
  EXPECT_EQ(card.actionButton->text, u"Open Folder");
  card.actionButton->Activate();
  EXPECT_EQ(runs, 1);
}

TEST(ExportOutputPreviewTest, FramesFadeInOnceAndFailuresReleaseThem) {
  ExportOutputPreview preview;
  auto texture = std::make_shared<int>(1);
  std::weak_ptr<int> held = texture;
  preview.SetStatus(0, u"Rendering preview...");
  EXPECT_TRUE(preview.statusLabel->visible);
  preview.SetFrame(ExportPreviewFrame{64, 36, 0, {texture}});
  texture.reset();
  EXPECT_TRUE(preview.hasFrame);
  EXPECT_FALSE(preview.statusLabel->visible) << "the picture replaces the status line";
  EXPECT_EQ(preview.fadeIn.current, 0);
  EXPECT_TRUE(preview.fadeIn.running);
  preview.fadeIn.Snap(1);
  preview.SetFrame(ExportPreviewFrame{64, 36, 40, {}});
  EXPECT_TRUE(held.expired()) << "the replaced frame's textures are let go";
  EXPECT_EQ(preview.fadeIn.current, 1) << "no second fade";
  EXPECT_EQ(preview.frame.time, 40);

  preview.SetStatus(3, u"The preview failed.");
  EXPECT_FALSE(preview.hasFrame);
  EXPECT_EQ(preview.statusLabel->text, u"The preview failed.");
  preview.SetFrame(ExportPreviewFrame{64, 36, 80, {}});
  EXPECT_EQ(preview.statusCode, 0) << "a new frame ends the failure";
  preview.SetFrame(std::nullopt);
  EXPECT_FALSE(preview.hasFrame);
}

TEST(ExportProgressDialogTest, ForwardsFrameProgressAndText) {
  ExportProgressDialog dialog;
  dialog.ShowFrame({32, 18, 0, {}}, 1, 10);
  EXPECT_TRUE(dialog.preview->hasFrame);
  dialog.SetProgress(0.25f, u"Frame 25 of 100");
  EXPECT_EQ(dialog.progressBar->value, 0.25f);
  EXPECT_EQ(dialog.statusLabel->text, u"Frame 25 of 100");
}

}  // namespace
}  // namespace rhv::app
