#include "ui/controls/sliders/seek_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/basic/button.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/containers.h"

namespace crl::ui {
namespace {

class SeekBarTest : public testing::ControlsTest {
 protected:
  SeekBarTest() {
    host = std::make_shared<StackPanel>(1);
    bar = std::make_shared<SeekBar>();
    other = std::make_shared<Button>(u"Other");
    other->focusable = true;
    bar->onSeek = [this](float v) { log.push_back("seek " + Text(v)); };
    bar->onSeekCommitted = [this](float v) { log.push_back("commit " + Text(v)); };
    host->AddChild(bar);
    host->AddChild(other);
    Show(host, 300, 100);
    bar->Arrange({0, 0, 200, 28});
  }
  static std::string Text(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.3f", v);
    return buffer;
  }
  std::shared_ptr<StackPanel> host;
  std::shared_ptr<SeekBar> bar;
  std::shared_ptr<Button> other;
  std::vector<std::string> log;
};

TEST_F(SeekBarTest, APressAtThePositionSeeksAndTheReleaseCommitsTheDraggedPosition) {
  bar->SetValue(0.5f, false);
  PointerEvent press = PointerAt({100, 14});
  ASSERT_TRUE(bar->OnPointerDown(press));
  PointerEvent move = PointerAt({150, 14});
  EXPECT_TRUE(bar->OnPointerMove(move));
  PointerEvent release = PointerAt({20, 14});
  EXPECT_TRUE(bar->OnPointerUp(release));
  EXPECT_EQ(log, (std::vector<std::string>{"seek 0.500", "seek 0.750", "commit 0.750"}));
}

TEST_F(SeekBarTest, KeysStepWithControlWinningOverShift) {
  struct Case {
    int32_t key;
    KeyMod mods;
    float expected;
  };
  const Case cases[] = {{39, kModCtrl | kModShift, 0.505f}, {39, kModShift, 0.6f},
                        {37, 0, 0.48f},                    {36, 0, 0},
                        {35, 0, 1}};
  for (const Case& c : cases) {
    bar->SetValue(0.5f, false);
    log.clear();
    KeyEvent key = Key(c.key, c.mods);
    EXPECT_TRUE(bar->OnKeyDown(key));
    EXPECT_NEAR(bar->value, c.expected, 1e-6);
    EXPECT_EQ(log.back(), "commit " + Text(c.expected));
  }
}

TEST_F(SeekBarTest, AFocusMoveInACallbackStopsTheDrag) {
  bar->onSeek = [this](float) { other->Focus(); };
  PointerEvent press = PointerAt({50, 14});
  ASSERT_TRUE(bar->OnPointerDown(press));
  EXPECT_FALSE(bar->dragging);
  PointerEvent move = PointerAt({150, 14});
  EXPECT_FALSE(bar->OnPointerMove(move));
  EXPECT_NEAR(bar->value, 0.25f, 1e-6);
}

TEST_F(SeekBarTest, AccessibilityReportsTheRangeAndClampsWrites) {
  const AccessibleRange r = AccessibleRangeOf(bar.get());
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.maximum, 1);
  EXPECT_NEAR(r.smallChange, 0.02, 1e-9);
  EXPECT_NEAR(r.largeChange, 0.1, 1e-9);
  EXPECT_EQ(AccessibleRoleOf(bar.get(), -1, false), kRoleSlider);
  EXPECT_FALSE(bar->SetAccessibleValue(INFINITY));
  EXPECT_EQ(bar->value, 0);
  EXPECT_TRUE(bar->SetAccessibleValue(1.7));
  EXPECT_EQ(bar->value, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"seek 1.000", "commit 1.000"}));
}

TEST_F(SeekBarTest, SettersReportChangesAndReserveRoomForTheText) {
  bar->SetValue(0.5f, true);
  bar->SetValue(0.5f, true);
  EXPECT_EQ(log.size(), 1u);
  bar->SetLabel(u"12:34");
  const float withTime = bar->TrackRect().width;
  EXPECT_LT(withTime, 200);
  bar->dirty = 0;
  bar->SetLabel(u"99:11");
  EXPECT_EQ(bar->dirty & (kDirtyMeasure | kDirtyPaint), kDirtyPaint);
  EXPECT_EQ(bar->TrackRect().width, withTime) << "the room depends on the length only";
  bar->SetLabel(u"1:02:03");
  EXPECT_NE(bar->dirty & kDirtyMeasure, 0u);
}

}  // namespace
}  // namespace crl::ui
