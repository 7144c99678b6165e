#include "ui/controls/fields/numeric_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

TEST(NumericTextTest, ParsesLocaleFreeNumbersOnly) {
  struct Case {
    std::u16string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {u"12.5", 12.5},     {u"  12.5  ", 12.5}, {u"1e3", 1000},      {u"-0.25", -0.25},
      {u"12 px", {}},      {u"inf", {}},        {u"nan", {}},        {u"3.5e400", {}},
      {u"", {}},           {u"1,5", {}},        {u"\u0661", {}},     {u"2+2", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimalText(c.text), c.value) << c.value.value_or(-1);
  EXPECT_EQ(FormatDecimal(1.005, 0), u"1");
  EXPECT_EQ(FormatDecimal(-2.5, 2), u"-2.50");
}

class NumericFieldTest : public testing::ControlsTest {
 protected:
  NumericFieldTest() {
    field = std::make_shared<NumericField>();
    field->onValueChanged = [this](double v) { log.push_back("change " + std::to_string(v)); };
    field->onValueCommitted = [this](double v) { log.push_back("commit " + std::to_string(v)); };
    field->onInvalidEntry = [this] { log.push_back("invalid"); };
    Show(field, 300, 60);
    field->Arrange({10, 10, 200, 28});
  }
  void Type(std::u16string text) {
    field->BeginEdit();
    ASSERT_TRUE(field->IsEditing());
    field->editor->SetText(std::move(text));
    KeyEvent enter = Key(13);
    field->editor->OnKeyDown(enter);
  }
  std::shared_ptr<NumericField> field;
  std::vector<std::string> log;
};

TEST_F(NumericFieldTest, TypedValuesSnapToTheIncrementWithinTheRange) {
  field->SetRange(16, 16384);
  field->SetSnapInterval(2);
  field->SetDecimals(0);
  struct Case {
    std::u16string typed;
    double value;
  };
  const Case cases[] = {{u"17", 18}, {u"17.2", 18}, {u"16385", 16384}, {u"15", 16}, {u"16383", 16384}};
  for (const Case& c : cases) {
    Type(c.typed);
    EXPECT_EQ(field->value, c.value);
    EXPECT_FALSE(field->IsEditing());
  }
  log.clear();
  Type(u"12 px");
  EXPECT_TRUE(field->IsEditing()) << "invalid text keeps the editor open";
  EXPECT_EQ(log, (std::vector<std::string>{"invalid"}));
}

TEST_F(NumericFieldTest, SettersClampWithoutSnapping) {
  field->SetRange(5, 1);
  EXPECT_EQ(field->minimum, 5);
  EXPECT_EQ(field->maximum, 5);
  field->SetRange(0, 10);
  field->SetSnapInterval(2);
  field->SetValue(5, false);
  EXPECT_EQ(field->value, 5);
  field->SetValue(std::nan(""), true);
  EXPECT_EQ(field->value, 5);
  field->SetDecimals(9);
  EXPECT_EQ(field->decimals, 6);
  field->SetStep(0);
  EXPECT_EQ(field->step, 1);
  field->SetSnapInterval(-1);
  EXPECT_EQ(field->snapInterval, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(NumericFieldTest, KeysAndWheelStepAndCommit) {
  field->Focus();
  struct Case {
    int32_t key;
    KeyMod mods;
    double delta;
  };
  const Case cases[] = {{38, 0, 1},          {38, kModShift, 10}, {38, kModCtrl, 0.1},
                        {40, 0, -1},         {33, kModCtrl, 10},  {34, 0, -10},
                        {38, kModCtrl | kModShift, 10}};
  for (const Case& c : cases) {
    const double before = field->value;
    KeyEvent e = Key(c.key, c.mods);
    EXPECT_TRUE(field->OnKeyDown(e));
    EXPECT_NEAR(field->value - before, c.delta, 1e-9) << c.key;
  }
  // The wheel: Control+Shift steps by 1 x step, unlike the keys.
  PointerEvent wheel = PointerAt({20, 20});
  wheel.wheelDelta[0] = 3;
  wheel.modifiers = kModCtrl | kModShift;
  const double before = field->value;
  EXPECT_TRUE(field->OnPointerWheel(wheel));
  EXPECT_NEAR(field->value - before, 1, 1e-9) << "one step per event whatever its size";
  field->Blur();
  EXPECT_FALSE(field->OnPointerWheel(wheel)) << "an unfocused field leaves the wheel";
}

TEST_F(NumericFieldTest, DragScrubsAndEscapeRestores) {
  field->SetValue(10, false);
  PointerEvent down = PointerAt({50, 20});
  ASSERT_TRUE(field->OnPointerDown(down));
  PointerEvent move = PointerAt({53, 20});
  field->OnPointerMove(move);
  EXPECT_EQ(field->value, 10) << "3 units do not start a drag";
  move.position.x = 60;
  field->OnPointerMove(move);
  EXPECT_EQ(field->value, 20) << "the whole distance counts once past the threshold";
  log.clear();
  KeyEvent escape = Key(27);
  EXPECT_TRUE(field->OnKeyDown(escape));
  EXPECT_EQ(field->value, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"change 10.000000"})) << "no commit";
  // A click without movement opens the editor.
  field->OnPointerDown(down);
  field->OnPointerUp(down);
  EXPECT_TRUE(field->IsEditing());
}

TEST_F(NumericFieldTest, SteppersClickOnlyWhenReleasedInside) {
  const Rect up = field->StepperRect(1);
  ASSERT_GT(up.width, 0);
  PointerEvent press = PointerAt({up.x + 2, up.y + 2});
  field->OnPointerDown(press);
  PointerEvent away = PointerAt({15, 15});
  field->OnPointerMove(away);
  field->OnPointerUp(away);
  EXPECT_EQ(field->value, 0);
  field->OnPointerDown(press);
  field->OnPointerUp(press);
  EXPECT_EQ(field->value, 1);
}

TEST_F(NumericFieldTest, ResetMenuNeedsADefault) {
  EXPECT_FALSE(field->OnContextMenu({20, 20}));
  field->SetDefaultValue(7);
  field->SetLabel(u"W");
  menuChoice = 1;
  EXPECT_TRUE(field->OnContextMenu({20, 20}));
  ASSERT_EQ(menuRows.size(), 1u);
  EXPECT_EQ(menuRows[0].text, u"Reset W");
  EXPECT_EQ(field->value, 7);
}

}  // namespace
}  // namespace crl::ui
