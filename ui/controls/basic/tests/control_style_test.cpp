#include "ui/controls/basic/control_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/testing/recording_chrome_painter.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

TEST(ControlStyleTest, PicksTheReadableCandidateOrBlackAndWhite) {
  struct Case {
    uint32_t background, first, second;
    const char* picked;
  };
  const Case cases[] = {
      {0x22C8E0, 0x061012, 0xE6EEF2, "#061012"},  // dark text on the accent
      {0x15616F, 0x061012, 0xE6EEF2, "#E6EEF2"},  // light text on the pressed accent
      {0x666666, 0x707070, 0x606060, "#FFFFFF"},  // neither reaches 4.5 on a dark grey
      {0xBBBBBB, 0xC0C0C0, 0xB0B0B0, "#000000"},  // nor on a light grey
      {0x000000, 0xFFFFFF, 0xFFFFFF, "#FFFFFF"},  // a tie keeps the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCallColor(PickContrastingColor(ColorHex(c.background, 1), ColorHex(c.first, 1),
                                                   ColorHex(c.second, 1))),
              c.picked)
        << std::hex << c.background;
  }
  EXPECT_NEAR(ContrastRatio(ColorHex(0, 1), ColorHex(0xFFFFFF, 1)), 21.0, 1e-9);
}

TEST(ControlStyleTest, FocusBordersUseTheRingColourAndKeepOrReplaceItsOpacity) {
  testing::ScopedRecordingChrome chrome;
  RecordingRenderer renderer;
  const Style& s = CurrentStyle();
  Color faded = s.focusRing;
  faded.a = 0.5f;
  const std::string width = FormatCallNumber(s.focusRingWidth);
  PaintFocusBorder(renderer, {10.5f, 20.5f, 99, 29}, 4);
  PaintFocusBorder(renderer, {0, 0, 8, 8}, 0, 0.5f);
  const std::string focused =
      "part " + std::to_string(kChromeFocusBorder) + " state 0x04 fill #00000000 border ";
  EXPECT_EQ(chrome.painter->TakeParts(),
            (std::vector<std::string>{focused + FormatCallColor(s.focusRing) + " " + width +
                                          " radius 4 elevation 0 at 10.5 20.5 99 29",
                                      focused + FormatCallColor(faded) + " " + width +
                                          " radius 0 elevation 0 at 0 0 8 8"}));
}

}  // namespace
}  // namespace crl::ui
