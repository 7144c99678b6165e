#include "ui/views/tooltip/popup_tooltip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/render/recording_renderer.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/views/testing/chrome_part_log.h"

namespace crl::ui {
namespace {

float LineHeight() { return MeasureLineHeight(11, false, kTextInterface, false); }
float Width(const std::u16string& text) {
  return MeasureTextCached(text, 11, false, 1e6f, kTextInterface, false, false).width;
}

class PopupTooltipTest : public ::testing::Test {
 protected:
  PopupTooltipTest() { ApplyStyle(DefaultThemeStyle()); }
  static Size Measure(PopupTooltip& tip) { return tip.Measure({0, 1e9f, 0, 1e9f}); }
};

TEST_F(PopupTooltipTest, OneWordIsTheWordInsideItsPaddingAndFrame) {
  PopupTooltip tip(u"Ripple", 0);
  const Size size = Measure(tip);
  EXPECT_FLOAT_EQ(size.width, Width(u"Ripple") + 2 * 12 + 2 * 1);
  EXPECT_FLOAT_EQ(size.height, LineHeight() + 2 * 8 + 2 * 1);
  EXPECT_EQ(tip.accessibleName, u"Ripple");
}

TEST_F(PopupTooltipTest, LongTextsWrapNarrowerBesideAPicture) {
  std::u16string sentence;
  for (int i = 0; i < 40; ++i) sentence += u"ripple edit ";
  PopupTooltip plain(sentence, 0), pictured(sentence, 7);
  const std::vector<std::u16string> wide = plain.WrapLines(), narrow = pictured.WrapLines();
  ASSERT_GT(wide.size(), 1u);
  EXPECT_GT(narrow.size(), wide.size());
  for (const std::u16string& line : wide) EXPECT_LE(Width(line), 360);
  for (const std::u16string& line : narrow) EXPECT_LE(Width(line), 300);
  EXPECT_GT(Width(wide[0]), 300);
  EXPECT_FLOAT_EQ(Measure(plain).height,
                  static_cast<float>(wide.size()) * LineHeight() + 2 * 8 + 2 * 1);
}

TEST_F(PopupTooltipTest, APictureSitsLeftWithTheLineCentredAgainstIt) {
  testing::ScopedChromePartLog parts;
  PopupTooltip tip(u"Trim", 7);
  const Size size = Measure(tip);
  EXPECT_FLOAT_EQ(size.height, 56 + 2 * 8 + 2 * 1);
  EXPECT_FLOAT_EQ(size.width, 56 + 4 + Width(u"Trim") + 2 * 12 + 2 * 1);
  tip.Arrange({0, 0, size.width, size.height});
  RecordingRenderer renderer;
  tip.OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  ASSERT_EQ(parts->OfPart(29).size(), 1u);
  // The recording renderer keeps no image resources: the outline and the line remain.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "DrawRoundedRect 13 9 56 56 4 #262C33 1");
  const std::string line = calls[1];
  EXPECT_EQ(line.rfind("DrawText \"Trim\" 73 ", 0), 0u) << line;
  // The line's row is centred on the picture's middle (37).
  const float top = std::stof(line.substr(std::string("DrawText \"Trim\" 73 ").size()));
  EXPECT_NEAR(top + LineHeight() / 2, 37, 0.01);
}

}  // namespace
}  // namespace crl::ui
