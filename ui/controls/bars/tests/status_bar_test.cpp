#include "ui/controls/bars/status_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/basic/chip.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr char kSpeaker[] = "<svg id='speaker'/>";

class StatusBarTest : public testing::ControlsTest {
 protected:
  StatusBarTest() {
    bar = std::make_shared<StatusBar>();
    Show(bar, 1000, 40);
    Layout(1000);
  }
  void Layout(float width) {
    bar->Measure({width, width, 0, 100});
    bar->Arrange({0, 0, width, 28});
  }
  std::shared_ptr<StatusBar> bar;
};

TEST_F(StatusBarTest, TheMessageWidthDependsOnTheProgressReadout) {
  const float w = bar->InnerRect().width;
  EXPECT_FLOAT_EQ(bar->MessageWidth(w), std::min(0.32f * w, w - 40)) << "the default Idle readout";
  bar->SetProgress(0, false, u"", 0);
  EXPECT_FLOAT_EQ(bar->MessageWidth(w), w - std::min(0.32f * w, 320.0f) - 10);
}

TEST_F(StatusBarTest, ActivityWidthKeepsItsMinimumWithinAThirdOfTheBar) {
  bar->SetActivity(u"CPU 3%", 0, 124);
  EXPECT_FLOAT_EQ(bar->ActivityWidth(980), 124);
  EXPECT_FLOAT_EQ(bar->ActivityWidth(300), 102);
  bar->SetActivity(std::u16string(80, u'W'), 0, 124);
  EXPECT_FLOAT_EQ(bar->ActivityWidth(980), 0.34f * 980);
}

TEST_F(StatusBarTest, SettersRepaintOnlyOnChange) {
  struct Step {
    const char* name;
    std::function<void(StatusBar&)> set;
    bool repaints;
  };
  const Step steps[] = {
      {"message", [](StatusBar& b) { b.SetMessage(u"Saved", false); }, true},
      {"same message", [](StatusBar& b) { b.SetMessage(u"Saved", false); }, false},
      {"composed", [](StatusBar& b) { b.SetComposedMessage(u"Frame ", u"12"); }, true},
      {"message after a key", [](StatusBar& b) { b.SetMessage(u"Saved", false); }, true},
      {"progress", [](StatusBar& b) { b.SetProgress(1.4f, true, u"Exporting", 1); }, true},
      {"same progress", [](StatusBar& b) { b.SetProgress(1.0f, true, u"Exporting", 1); }, false},
  };
  for (const Step& s : steps) {
    bar->dirty = 0;
    s.set(*bar);
    EXPECT_EQ((bar->dirty & kDirtyPaint) != 0, s.repaints) << s.name;
  }
  EXPECT_EQ(bar->progressFraction, 1);
}

TEST_F(StatusBarTest, TheAccessibleNameJoinsMessageActivityAndTitle) {
  bar->SetMessage(u"Ready", true);
  bar->SetActivity(u"CPU 3%", 0, 124);
  bar->SetTitle(u"Project.rhv", true);
  EXPECT_EQ(bar->accessibleName, u"Ready, CPU 3%, Project.rhv");
  bar->SetMessage(u"", false);
  EXPECT_EQ(bar->accessibleName, u"CPU 3%, Project.rhv");
  bar->SetComposedMessage(u"Frame ", u"12");
  EXPECT_EQ(bar->accessibleName, u"Frame 12, CPU 3%, Project.rhv");
}

TEST_F(StatusBarTest, IconActionsSitAgainstTheActivityAndTheTrailingIconFurtherLeft) {
  std::vector<int> clicks;
  bar->onIconAction = [&](int32_t i) { clicks.push_back(i); };
  bar->onFirstIconAction = [&] { clicks.push_back(100); };
  for (int32_t slot = 0; slot < 3; ++slot) bar->SetIconAction(slot, kSpeaker, u"Output", false, u"");
  bar->SetIconAction(3, kSpeaker, u"Nothing", false, u"");
  bar->SetTrailingIcon(kSpeaker, u"Device", u"");
  bar->SetActivity(u"CPU 3%", 0, 124);
  Layout(1000);
  const Rect in = bar->InnerRect();
  const float slot = bar->IconSlot();
  EXPECT_FLOAT_EQ(bar->iconActions[0]->bounds.x, in.x + in.width - 124 - 8 - slot);
  EXPECT_FLOAT_EQ(bar->iconActions[2]->bounds.x, in.x + in.width - 124 - 8 - 3 * slot);
  EXPECT_FLOAT_EQ(bar->trailingIcon->bounds.x + slot,
                  bar->iconActions[2]->bounds.x - CurrentStyle().spaceL);
  EXPECT_EQ(bar->iconActions[0]->accessibleName, u"Output");
  bar->iconActions[0]->Activate();
  bar->iconActions[1]->Activate();
  EXPECT_EQ(clicks, (std::vector<int>{100, 0, 1}));
  bar->SetIconActionAttention(2, true);
  EXPECT_TRUE(bar->iconActions[2]->attention);
  bar->SetIconAction(2, "", u"", false, u"");
  EXPECT_FALSE(bar->iconActions[2]->visible);
  EXPECT_FALSE(bar->iconActions[2]->attention) << "a hidden action drops its attention";
  bar->SetIconActionAttention(2, true);
  EXPECT_FALSE(bar->iconActions[2]->attention);
}

TEST_F(StatusBarTest, TrailingIconAndLabelExcludeEachOther) {
  bar->SetTrailingLabel(u"48 kHz", u"Sample rate");
  EXPECT_TRUE(bar->trailingLabel->visible);
  bar->SetTrailingIcon(kSpeaker, u"Device", u"");
  EXPECT_FALSE(bar->trailingLabel->visible);
  EXPECT_EQ(bar->trailingIcon->accessibleName, u"Device");
  bar->SetTrailingIcon("", u"", u"");
  EXPECT_FALSE(bar->trailingIcon->visible);
  bar->SetRightAction(u"Open Queue", u"");
  EXPECT_TRUE(bar->rightAction->visible);
  bar->SetRightAction(u"", u"");
  EXPECT_FALSE(bar->rightAction->visible);
}

TEST_F(StatusBarTest, SyncActionFallsBackToItsTextAndIgnoresRepeats) {
  bar->SetSyncAction(u"Cancel", true, u"", nullptr);
  EXPECT_TRUE(bar->syncAction->visible);
  EXPECT_EQ(bar->syncAction->tooltipText, u"Cancel");
  bar->dirty = 0;
  bar->SetSyncAction(u"Cancel", true, u"", nullptr);
  EXPECT_EQ(bar->dirty, 0u);
}

TEST_F(StatusBarTest, ProgressShowsAtLeastFourPercentAndClicksReachTheirTargets) {
  bar->SetProgress(0, true, u"Rendering", 1);
  bar->SetActivity(u"CPU 3%", 1, 124);
  int activityClicks = 0, progressClicks = 0;
  bar->onActivityClicked = [&] { ++activityClicks; };
  bar->onProgressClicked = [&] { ++progressClicks; };
  Layout(1000);
  const auto calls = PaintCalls(*bar);
  bool fill = false;
  for (const auto& c : calls) fill |= c.find("FillRoundedRect") == 0 && c.find("#22C8E0") != std::string::npos;
  EXPECT_TRUE(fill);
  const Rect in = bar->InnerRect();
  PointerEvent onActivity = PointerAt({in.x + in.width - 10, 14});
  EXPECT_TRUE(bar->OnPointerUp(onActivity));
  EXPECT_EQ(bar->GetCursor(onActivity.position, 0), 2);
  PointerEvent onProgress = PointerAt({bar->progressHitRect.x + 2, 14});
  EXPECT_TRUE(bar->OnPointerUp(onProgress));
  EXPECT_EQ(bar->GetTooltipText(onProgress.position), u"Rendering");
  PointerEvent elsewhere = PointerAt({in.x + 2, 14});
  EXPECT_FALSE(bar->OnPointerUp(elsewhere));
  EXPECT_EQ(activityClicks, 1);
  EXPECT_EQ(progressClicks, 1);
  bar->SetProgress(0, false, u"Idle", 0);
  PaintCalls(*bar);
  EXPECT_EQ(bar->GetTooltipText({bar->progressHitRect.x + 2, 14}), u"") << "Idle has no tooltip";
}

TEST(ChipTest, StripedChipsDrawTheTextInThePrimaryColour) {
  RecordingRenderer r;
  DrawChip(r, {0, 0, 0, 20}, u"x", Color{1, 0, 0, 1}, true, 1, 0, true, true);
  EXPECT_TRUE(r.Calls().empty());
  DrawChip(r, {10, 0, 80, 20}, u"Mixed", Color{0, 0, 0, 0}, true, 1, 0, true, true);
  const auto calls = r.TakeCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "FillRect 10 0 80 20 #090B0E");
  EXPECT_EQ(calls[1], "FillRect 10 0 2.8 20 #788C98") << "0.14 of the height, a muted stripe";
  EXPECT_EQ(calls[3].rfind("DrawText \"Mixed\" 17.8 0 67.2 20 #E6EEF2", 0), 0u) << calls[3];
}

}  // namespace
}  // namespace crl::ui
