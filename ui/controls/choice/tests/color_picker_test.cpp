#include "ui/controls/choice/color_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/colors/label_color.h"
#include "ui/controls/testing/controls_fixture.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

class ColorPickerTest : public testing::ControlsTest {
 protected:
  ColorPickerTest() {
    picker = std::make_shared<ColorPicker>();
    picker->onColorChanged = [this](const Color& c) { log.push_back("change " + FormatCallColor(c)); };
    picker->onColorCommitted = [this](const Color& c) { log.push_back("commit " + FormatCallColor(c)); };
    Show(picker, 300, 300);
    picker->Measure({0, 240, 0, 300});
    picker->Arrange({0, 0, 240, 240});
  }
  void SubmitHex(std::u16string text) {
    picker->hexBox->Focus();
    picker->hexBox->SetText(std::move(text));
    KeyEvent enter = Key(13);
    picker->hexBox->OnKeyDown(enter);
  }
  std::shared_ptr<ColorPicker> picker;
  std::vector<std::string> log;
};

TEST_F(ColorPickerTest, GreysKeepTheHueShownBefore) {
  struct Case {
    Color color;
    float hue;
  };
  const Case cases[] = {{{0, 0, 1, 1}, 240}, {{0.5f, 0.5f, 0.5f, 1}, 240}, {{1, 0, 0, 1}, 0},
                        {{0, 0, 0, 1}, 0},   {{0, 1, 0, 1}, 120}};
  for (const Case& c : cases) {
    picker->SetColor(c.color, false);
    EXPECT_FLOAT_EQ(picker->hsv.h, c.hue);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ColorPickerTest, HexEntryTakesColoursAndRestoresBadText) {
  SubmitHex(u"#0F0");
  EXPECT_EQ(picker->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(picker->hexBox->Text(), u"#00FF00");
  EXPECT_EQ(log, (std::vector<std::string>{"change #00FF00", "commit #00FF00"}));
  log.clear();
  SubmitHex(u"zzz");
  EXPECT_EQ(picker->hexBox->Text(), u"#00FF00");
  EXPECT_TRUE(log.empty());
  picker->hexBox->Blur();
  picker->SetColor({1, 0, 0, 0.5f}, false);
  EXPECT_EQ(picker->hexBox->Text(), u"#FF000080");
}

TEST_F(ColorPickerTest, WithoutAlphaEveryColourIsOpaque) {
  picker->SetColor({1, 0, 0, 0.5f}, false);
  picker->SetAlphaEnabled(false);
  EXPECT_EQ(picker->color.a, 1);
  EXPECT_EQ(picker->AlphaStripRect(), Rect{});
  KeyEvent pageUp = Key(33);
  EXPECT_FALSE(picker->OnKeyDown(pageUp));
  picker->SetColor({0, 0, 1, 0.2f}, false);
  EXPECT_EQ(picker->color.a, 1);
}

TEST_F(ColorPickerTest, EscapeDuringADragRestoresWithoutCommit) {
  picker->SetColor({1, 0, 0, 1}, false);
  const Rect sq = picker->SquareRect();
  PointerEvent press = PointerAt({sq.x + sq.width / 2, sq.y + sq.height / 2});
  ASSERT_TRUE(picker->OnPointerDown(press));
  log.clear();
  KeyEvent escape = Key(27);
  EXPECT_TRUE(picker->OnKeyDown(escape));
  EXPECT_EQ(picker->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(log, (std::vector<std::string>{"change #FF0000"}));
}

TEST_F(ColorPickerTest, KeysStepSaturationValueAndHue) {
  struct Case {
    int32_t key;
    KeyMod mods;
    float h, s, v;
  };
  picker->SetColor(HsvToColor(359, 0.5f, 0.5f, 1), false);
  const Case cases[] = {
      {37, kModShift, 359, 0.4f, 0.5f},
      {38, kModCtrl, 1, 0.4f, 0.5f},  // 359 + 2 wraps to 1
      {38, kModCtrl | kModShift, 16, 0.4f, 0.5f},
      {40, 0, 16, 0.4f, 0.49f},
  };
  for (const Case& c : cases) {
    KeyEvent key = Key(c.key, c.mods);
    EXPECT_TRUE(picker->OnKeyDown(key));
    EXPECT_NEAR(picker->hsv.h, c.h, 1e-3);
    EXPECT_NEAR(picker->hsv.s, c.s, 1e-5);
    EXPECT_NEAR(picker->hsv.v, c.v, 1e-5);
  }
  EXPECT_EQ(log.size(), 8u) << "each step changes and commits";
}

TEST_F(ColorPickerTest, LabelCellsAndTheEyedropperPick) {
  const Rect row = picker->LabelRowRect();
  PointerEvent fifth = PointerAt({row.x + row.width * 4.5f / 9, row.y + 2});
  ASSERT_TRUE(picker->OnPointerDown(fifth));
  EXPECT_EQ(picker->color, LabelColorValue(5));
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  KeyEvent i = Key(73);
  EXPECT_TRUE(picker->OnKeyDown(i));
  EXPECT_TRUE(picker->eyedropperActive);
  EXPECT_TRUE(picker->eyedropperButton->checked);
  EXPECT_FALSE(picker->SampleAt({500, 500})) << "no sampler: nothing picked";
  EXPECT_FALSE(picker->eyedropperActive) << "the mode still ends";
  picker->sampleColorAt = [](Point p) -> std::optional<Color> {
    if (p.x > 400) return Color{0.2f, 0.4f, 0.6f, 1};
    return std::nullopt;
  };
  picker->BeginEyedropper();
  EXPECT_TRUE(picker->SampleAt({500, 500}));
  EXPECT_EQ(log, (std::vector<std::string>{"change #336699", "commit #336699"}));
  picker->hexBox->Focus();
  EXPECT_FALSE(picker->OnKeyDown(i)) << "I typed into the hex box is text";
}

TEST_F(ColorPickerTest, TheSquareIsRebuiltOnlyForANewHue) {
  const uint64_t before = picker->squareVersion;
  picker->SetColor({0.5f, 0.5f, 0.5f, 1}, false);
  EXPECT_EQ(picker->squareVersion, before) << "a grey keeps the hue";
  picker->SetColor({1, 0, 0, 1}, false);
  EXPECT_EQ(picker->squareVersion, before) << "white and red share hue 0";
  picker->SetColor({0, 0, 1, 1}, false);
  EXPECT_EQ(picker->squareVersion, before + 1);
  EXPECT_EQ(picker->squarePixels[127], 0xFF0000FFu) << "top right: full saturation and value";
  EXPECT_EQ(picker->squarePixels[127 * 128], 0xFF000000u) << "bottom left: black";
}

}  // namespace
}  // namespace crl::ui
