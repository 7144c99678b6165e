#include "ui/controls/sliders/slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/core/containers.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

class SliderTest : public testing::ControlsTest {
 protected:
  SliderTest() {
    host = std::make_shared<AnchorPanel>();
    slider = std::make_shared<Slider>();
    slider->onValueChanged = [this](float v) { log.push_back("change " + Text(v)); };
    slider->onValueCommitted = [this](float v) { log.push_back("commit " + Text(v)); };
    host->AddChild(slider);
    Show(host, 300, 100);
    slider->Arrange({10, 10, 200, 20});
  }
  static std::string Text(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.3f", v);
    return buffer;
  }
  std::shared_ptr<AnchorPanel> host;
  std::shared_ptr<Slider> slider;
  std::vector<std::string> log;
};

TEST_F(SliderTest, KeysStepByATwentiethWithModifiers) {
  struct Case {
    int32_t key;
    KeyMod mods;
    float start;
    float expected;
  };
  const Case cases[] = {
      {39, 0, 0.5f, 0.55f},         {39, kModShift, 0.2f, 0.7f},  {39, kModCtrl, 0.5f, 0.505f},
      {39, kModCtrl | kModShift, 0.5f, 0.55f}, {35, 0, 0.5f, 1},   {36, 0, 0.5f, 0},
      {37, 0, 0.5f, 0.45f},         {38, 0, 0.5f, 0.55f},         {40, 0, 0.02f, 0},
  };
  for (const Case& c : cases) {
    slider->SetValue(c.start, false);
    log.clear();
    KeyEvent key = Key(c.key, c.mods);
    EXPECT_TRUE(slider->OnKeyDown(key));
    EXPECT_NEAR(slider->value, c.expected, 1e-6) << c.key << " " << c.mods;
    EXPECT_EQ(log, (std::vector<std::string>{"change " + Text(slider->value),
                                             "commit " + Text(slider->value)}));
  }
}

TEST_F(SliderTest, AnEmptyRangeHoldsTheThumbAtTheLeft) {
  slider->SetRange(2, 2);
  EXPECT_EQ(slider->value, 2);
  KeyEvent right = Key(39);
  slider->OnKeyDown(right);
  EXPECT_EQ(slider->value, 2);
  PointerEvent wheel = PointerAt({50, 20});
  wheel.wheelDelta[0] = 1;
  EXPECT_FALSE(slider->OnPointerWheel(wheel));
  EXPECT_EQ(slider->NormalizedValue(), 0);
}

TEST_F(SliderTest, APressJumpsAndEscapeRestoresWithoutCommit) {
  slider->SetValue(0.25f, false);
  PointerEvent press = PointerAt({160, 20});
  ASSERT_TRUE(slider->OnPointerDown(press));
  EXPECT_NEAR(slider->value, 0.75f, 1e-6);
  EXPECT_TRUE(slider->HasFocus());
  KeyEvent escape = Key(27);
  EXPECT_TRUE(slider->OnKeyDown(escape));
  EXPECT_EQ(slider->value, 0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"change 0.750", "change 0.250"}));
  log.clear();
  slider->OnPointerDown(press);
  PointerEvent release = PointerAt({110, 20});
  slider->OnPointerUp(release);
  EXPECT_EQ(log, (std::vector<std::string>{"change 0.750", "change 0.500", "commit 0.500"}));
}

TEST_F(SliderTest, ACallbackThatDisablesTheSliderEndsTheDrag) {
  slider->onValueChanged = [this](float) { host->SetEnabled(false); };
  PointerEvent press = PointerAt({60, 20});
  ASSERT_TRUE(slider->OnPointerDown(press));
  EXPECT_FALSE(slider->dragArmed);
  host->SetEnabled(true);
  PointerEvent move = PointerAt({190, 20});
  EXPECT_FALSE(slider->OnPointerMove(move));
  EXPECT_NEAR(slider->value, 0.25f, 1e-6);
  EXPECT_TRUE(log.empty()) << "no commit";
}

TEST_F(SliderTest, SettersClampAndReportAsTheyShould) {
  slider->dirty = 0;
  slider->SetRange(0, 1);
  EXPECT_EQ(slider->dirty, 0u) << "the same range changes nothing";
  slider->SetValue(3, true);
  slider->SetValue(3, true);
  EXPECT_EQ(slider->value, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"change 1.000", "change 1.000"}));
  for (float step : {-2.0f, 0.0f, INFINITY}) {
    slider->SetStep(step);
    EXPECT_EQ(slider->step, 0) << step;
  }
  slider->SetNormalizedValue(2, false);
  EXPECT_EQ(slider->value, 1);
  slider->SetNormalizedValue(-1, false);
  EXPECT_EQ(slider->value, 0);
  slider->SetValue(NAN, false);
  EXPECT_EQ(slider->value, 1) << "not a number becomes the maximum";
  log.clear();
  EXPECT_FALSE(slider->ResetToDefault()) << "no default";
  slider->SetDefaultValue(0.5f);
  host->SetEnabled(false);
  EXPECT_FALSE(slider->ResetToDefault());
  EXPECT_TRUE(log.empty());
  host->SetEnabled(true);
  menuChoice = 1;
  slider->SetAccessibleName(u"Volume");
  EXPECT_TRUE(slider->OnContextMenu({50, 20}));
  ASSERT_EQ(menuRows.size(), 1u);
  EXPECT_EQ(menuRows[0].text, u"Reset Volume");
  EXPECT_EQ(log, (std::vector<std::string>{"change 0.500", "commit 0.500"}));
}

TEST_F(SliderTest, ABipolarSliderFillsFromItsOrigin) {
  testing::ScopedRecordingChrome chrome;
  slider->SetRange(-1, 1);
  slider->SetOrigin(0);
  slider->SetValue(-0.5f, false);
  const auto calls = PaintCalls(*slider);
  const auto parts = chrome.painter->TakeParts();
  ASSERT_GE(parts.size(), 3u);
  EXPECT_EQ(parts[1], "part 16 state 0x10 fill #22C8E0 border #00000000 0 radius 2 elevation 0 "
                      "at 60 18 50 4");
  EXPECT_EQ(calls[0], "FillRect 109.5 16 1 8 #8EA2AE") << "the origin tick in the middle";
}

TEST_F(SliderTest, ADisabledGradientMovesTowardsTheDisabledTrack) {
  slider->SetTrackGradient(ColorHex(0x000000, 1), ColorHex(0xFFFFFF, 1));
  const auto firstSegment = [this] {
    for (const std::string& call : PaintCalls(*slider)) {
      if (call.rfind("FillRect", 0) == 0) return call;
    }
    return std::string();
  };
  EXPECT_EQ(firstSegment(), "FillRect 10 18 8.33 4 #050505");
  host->SetEnabled(false);
  // Both ends 55 % of the way to #262C33, then mixed at the segment middle.
  EXPECT_EQ(firstSegment(), "FillRect 10 18 8.33 4 #171B1E");
}

}  // namespace
}  // namespace crl::ui
