#include "ui/controls/fields/timecode_field.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/time/rational.h"
#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

constexpr int64_t kFrame24 = kTicksPerSecond / 24;

class TimecodeFieldTest : public testing::ControlsTest {
 protected:
  TimecodeFieldTest() {
    field = std::make_shared<TimecodeField>();
    field->onInvalidEntry = [this] { ++invalid; };
    field->onCleared = [this] { ++cleared; };
    Show(field, 300, 60);
    field->Arrange({10, 10, 120, 28});
  }
  bool Press(int32_t key, KeyMod mods = 0) {
    KeyEvent e = Key(key, mods);
    return field->OnKeyDown(e);
  }
  std::shared_ptr<TimecodeField> field;
  int invalid = 0;
  int cleared = 0;
};

TEST_F(TimecodeFieldTest, KeysStepByFramesAndSeconds) {
  struct Case {
    int32_t key;
    KeyMod mods;
    int64_t delta;
  };
  const Case cases[] = {{38, 0, kFrame24},         {38, kModShift, 10 * kFrame24},
                        {38, kModCtrl, kTicksPerSecond}, {33, 0, 10 * kFrame24},
                        {40, 0, -kFrame24},        {37, kModCtrl, -kTicksPerSecond}};
  field->SetValue(5 * kTicksPerSecond, false);
  for (const Case& c : cases) {
    const int64_t before = field->value;
    EXPECT_TRUE(Press(c.key, c.mods));
    EXPECT_EQ(field->value - before, c.delta) << c.key;
  }
}

TEST_F(TimecodeFieldTest, DropFrameRatesShowASemicolon) {
  field->SetFrameRate({30000, 1001});
  field->SetValue(3600 * kTicksPerSecond, false);
  EXPECT_NE(field->DisplayText().find(u';'), std::u16string::npos);
  field->SetFrameRate({0, 0});
  EXPECT_EQ(field->frameRate, (Rational{24, 1}));
  field->SetFrameRate({-30, -1});
  EXPECT_EQ(field->frameRate, (Rational{30, 1}));
  field->SetFrameRate({60, 2});
  EXPECT_EQ(field->frameRate, (Rational{30, 1}));
}

TEST_F(TimecodeFieldTest, FrameModeEntries) {
  field->SetValue(10 * kFrame24, false);
  field->SetFramesMode(true);
  struct Case {
    std::u16string text;
    bool ok;
    int64_t frame;
  };
  const Case cases[] = {{u"+5", true, 15}, {u"-3", true, 12}, {u"5", true, 5}, {u"+", false, 5},
                        {u"abc", false, 5}, {u" 7 ", true, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(field->CommitEditorText(c.text, true), c.ok);
    EXPECT_EQ(field->FrameIndexOf(field->value), c.frame);
  }
  EXPECT_EQ(invalid, 2);
}

TEST_F(TimecodeFieldTest, FrameNumbersPastTheTickRangeAreRefused) {
  field->SetFramesMode(true);
  field->SetValue(24 * kFrame24, false);
  const int64_t before = field->value;
  EXPECT_FALSE(field->CommitEditorText(u"9223372036854775807", true));
  EXPECT_FALSE(field->CommitEditorText(u"+9000000000000000000", true));
  EXPECT_FALSE(field->CommitEditorText(u"99999999999", true)) << "frames beyond 64-bit ticks";
  EXPECT_EQ(field->value, before) << "the field does not jump to the start";
  EXPECT_EQ(invalid, 3);
}

TEST_F(TimecodeFieldTest, EmptyValuesAndTheReference) {
  field->SetAllowsEmpty(true);
  field->placeholder = u"--";
  field->SetValue(kTicksPerSecond, false);
  EXPECT_TRUE(field->CommitEditorText(u"   ", true));
  EXPECT_FALSE(field->hasValue);
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(field->CommitEditorText(u"", true));
  EXPECT_EQ(cleared, 1) << "clearing an empty field raises nothing";
  EXPECT_EQ(field->DisplayText(), u"--");
  field->SetReferenceValue(2 * kTicksPerSecond);
  EXPECT_TRUE(Press(38));
  EXPECT_EQ(field->value, 2 * kTicksPerSecond + kFrame24);
  EXPECT_TRUE(Press(46));
  EXPECT_FALSE(field->hasValue);
}

TEST_F(TimecodeFieldTest, DragMovesWholeFramesAndControlClickToggles) {
  PointerEvent down = PointerAt({50, 20});
  ASSERT_TRUE(field->OnPointerDown(down));
  PointerEvent move = PointerAt({52.5f, 20});
  field->OnPointerMove(move);
  EXPECT_EQ(field->value, 0);
  move.position.x = 53;
  field->OnPointerMove(move);
  EXPECT_EQ(field->value, 3 * kFrame24);
  field->OnPointerUp(move);
  bool frames = false;
  field->onDisplayModeChanged = [&frames](bool on) { frames = on; };
  down.modifiers = kModCtrl;
  field->OnPointerDown(down);
  field->OnPointerUp(down);
  EXPECT_TRUE(frames);
}

TEST_F(TimecodeFieldTest, ValuesBeyondTheMaximumStayOnFrames) {
  field->SetRange(0, 10 * kFrame24 + 7);
  EXPECT_TRUE(field->CommitEditorText(u"00:01:00:00", true));
  EXPECT_EQ(field->value, 10 * kFrame24);
  PointerEvent wheel = PointerAt({20, 20});
  wheel.wheelDelta[0] = 1;
  wheel.modifiers = kModCtrl;
  EXPECT_FALSE(field->OnPointerWheel(wheel)) << "Ctrl+wheel belongs to the parent";
}

}  // namespace
}  // namespace crl::ui
