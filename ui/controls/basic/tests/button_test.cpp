#include "ui/controls/basic/button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/core/containers.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class ButtonTest : public testing::ControlsTest {
 protected:
  ButtonTest() {
    host = std::make_shared<AnchorPanel>();
    button = std::make_shared<Button>(u"Apply");
    button->onClick = [this] { ++clicks; };
    host->AddChild(button);
    Show(host, 300, 100);
    button->Arrange({10, 10, 100, 30});
  }
  PointerEvent At(float x, float y, int32_t which = 1) { return PointerAt({x, y}, which); }
  // The fill of the face part the button asks the painter for.
  std::string FaceLine() {
    chrome.painter->TakeParts();
    button->PaintBackground(Recorder());
    const auto parts = chrome.painter->TakeParts();
    return parts.empty() ? std::string() : parts.front();
  }

  testing::ScopedRecordingChrome chrome;
  std::shared_ptr<AnchorPanel> host;
  std::shared_ptr<Button> button;
  int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnlyWhenReleasedInsideWithThePrimaryButton) {
  button->toggle = true;
  PointerEvent down = At(20, 20);
  ASSERT_TRUE(button->OnPointerDown(down));
  PointerEvent away = At(200, 20);
  EXPECT_TRUE(button->OnPointerMove(away));
  EXPECT_FALSE(button->pressedInside);
  EXPECT_TRUE(button->OnPointerUp(away));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->checked) << "a toggle keeps its state without a click";

  PointerEvent secondary = At(20, 20, 2);
  EXPECT_FALSE(button->OnPointerDown(secondary));
  EXPECT_FALSE(button->OnPointerUp(secondary));

  button->OnPointerDown(down);
  PointerEvent back = At(25, 25);
  button->OnPointerMove(back);
  EXPECT_TRUE(button->pressedInside);
  button->OnPointerUp(back);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->checked);

  button->OnPointerDown(down);
  EXPECT_TRUE(button->OnPointerCaptureLost());
  EXPECT_FALSE(button->OnPointerCaptureLost()) << "nothing left to clear";
  button->OnPointerUp(down);
  EXPECT_EQ(clicks, 1) << "a lost capture ends the press";
}

TEST_F(ButtonTest, KeysActivate) {
  struct Case {
    int32_t key;
    bool onDown;
    bool activates;
  };
  const Case cases[] = {{13, false, true}, {32, false, true}, {40, false, false},
                        {40, true, true},  {65, false, false}};
  for (const Case& c : cases) {
    button->activatesOnDown = c.onDown;
    const int before = clicks;
    KeyEvent key = Key(c.key);
    EXPECT_EQ(button->OnKeyDown(key), c.activates) << c.key;
    EXPECT_EQ(clicks - before, c.activates ? 1 : 0) << c.key;
  }
}

TEST_F(ButtonTest, ADisabledParentDisablesInputAndPaintsDisabled) {
  host->SetEnabled(false);
  PointerEvent down = At(20, 20);
  EXPECT_FALSE(button->OnPointerDown(down));
  KeyEvent space = Key(32);
  EXPECT_FALSE(button->OnKeyDown(space));
  EXPECT_EQ(clicks, 0);
  button->forceFocusRing = true;
  chrome.painter->TakeParts();
  button->PaintBackground(Recorder());
  const auto parts = chrome.painter->TakeParts();
  ASSERT_EQ(parts.size(), 1u) << "no focus ring while disabled";
  EXPECT_EQ(parts[0],
            "part 2 state 0x09 fill #121519 border #1E242A 1 radius 6 elevation 0 at 10 10 100 30");
  const auto calls = PaintCalls(*button);
  EXPECT_NE(calls.back().find("#8EA2AE"), std::string::npos) << calls.back();
}

TEST_F(ButtonTest, FaceColoursFollowEmphasisAndState) {
  struct Case {
    bool primary;
    bool destructive;
    bool hovered;
    bool pressed;
    bool accentButtons;
    bool inverts;
    const char* face;
  };
  const Case cases[] = {
      {false, false, false, false, true, false, "part 2 state 0x00 fill #16191E border #262C33"},
      {false, false, true, false, true, false, "part 2 state 0x01 fill #1D2229 border #262C33"},
      {false, false, false, true, true, false, "part 3 state 0x02 fill #1C3A44 border #262C33"},
      {true, false, false, false, true, false, "part 2 state 0x20 fill #22C8E0 border #00000000 0"},
      {true, false, true, false, true, false, "part 2 state 0x21 fill #55D9EC border #00000000 0"},
      {true, false, false, true, true, false, "part 3 state 0x22 fill #15616F border #00000000 0"},
      // Destructive: hover 18 % towards the text colour, pressed 25 % towards the background.
      {true, true, false, false, true, false, "part 2 state 0x20 fill #FF5C6A"},
      {true, true, true, false, true, false, "part 2 state 0x21 fill #FB7682"},
      {true, true, false, true, true, false, "part 3 state 0x22 fill #C34954"},
      // Classic looks: no accent faces; pressed is the background or, inverted, the emphasis.
      {true, false, false, false, false, false, "part 2 state 0x20 fill #0E1013 border #262C33"},
      {false, false, false, true, false, false, "part 3 state 0x02 fill #0E1013"},
      {false, false, false, true, false, true, "part 3 state 0x02 fill #22C8E0"},
  };
  for (const Case& c : cases) {
    chrome.painter->accentButtons = c.accentButtons;
    chrome.painter->invertsPressed = c.inverts;
    button->SetAccent(c.primary);
    button->destructive = c.destructive;
    button->hovered = c.hovered;
    button->pressedInside = c.pressed;
    const std::string face = FaceLine();
    EXPECT_EQ(face.rfind(c.face, 0), 0u) << face << " wanted " << c.face;
  }
}

TEST_F(ButtonTest, FocusRingOnAPrimaryButtonContrastsWithThePressedEmphasis) {
  button->SetAccent(true);
  button->forceFocusRing = true;
  chrome.painter->TakeParts();
  button->PaintBackground(Recorder());
  const auto parts = chrome.painter->TakeParts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1], "part 6 state 0x04 fill #00000000 border #E6EEF2 1.5 radius 6 elevation 0 "
                      "at 11 11 98 28");
}

TEST_F(ButtonTest, IconButtonsMeasureToTheirSizeAndCentreTheIcon) {
  auto icon = std::make_shared<IconButton>(u"", 30);
  icon->SetIconSvg(kMoreGlyph);
  host->AddChild(icon);
  EXPECT_EQ(icon->Measure({0, 1e9f, 0, 1e9f}).width, 30 * UiScale());
  icon->SetPreferredSize({44, 20});
  const Size fixed = icon->Measure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(fixed.width, 44);
  EXPECT_EQ(fixed.height, 20);
  icon->Arrange({0, 0, 44, 20});
  const auto calls = PaintCalls(*icon);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rfind("DrawIcon", 0), 0u);
  EXPECT_NE(calls.back().find(" 14 2 16 16 "), std::string::npos) << calls.back();
}

TEST_F(ButtonTest, AWideCaptionEatsThePaddingBeforeItIsCut) {
  button->SetText(u"A caption far too long for its button");
  button->Arrange({0, 0, 120, 30});
  const auto calls = PaintCalls(*button);
  const std::string& text = calls.back();
  ASSERT_EQ(text.rfind("DrawText", 0), 0u) << text;
  EXPECT_NE(text.find(" 4 6 112 18 "), std::string::npos) << "4 units a side: " << text;
  button->SetText(u"OK");
  const auto fits = PaintCalls(*button);
  EXPECT_NE(fits.back().find(" 12 6 96 18 "), std::string::npos) << fits.back();
}

TEST_F(ButtonTest, SettersInvalidateOnlyOnChange) {
  static const char kSame[] = "<svg/>";
  static const char kCopy[] = "<svg/>";
  button->SetIconSvg(kSame);
  button->dirty = 0;
  button->SetIconSvg(kSame);
  EXPECT_EQ(button->dirty, 0u);
  button->SetIconSvg(kCopy);
  EXPECT_NE(button->dirty & kDirtyPaint, 0u) << "another pointer repaints even with equal text";
  button->SetChecked(false);
  EXPECT_FALSE(button->toggle) << "unchecking a plain button leaves it plain";
  button->SetChecked(true);
  button->SetChecked(false);
  EXPECT_TRUE(button->toggle) << "the toggle mark stays";
  button->dirty = 0;
  button->SetText(u"Apply");
  EXPECT_EQ(button->dirty, 0u);
  button->SetText(u"Apply all");
  EXPECT_NE(button->dirty & kDirtyMeasure, 0u);
}

}  // namespace
}  // namespace crl::ui
