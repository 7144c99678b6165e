#include "project/records/caption_style.h"

#include <gtest/gtest.h>

namespace rhv::project {
namespace {

// Presets start from these values, so a changed default changes every preset.
TEST(CaptionStyleTest, NewStyleHasTheDocumentedDefaults) {
  const CaptionStyle style;
  EXPECT_EQ(style.look, TitleText());
  EXPECT_EQ(style.fontSizeFraction, 0.042);
  EXPECT_EQ(style.placement.sideMarginFraction, -1.0);
  EXPECT_EQ(style.placement.heightFraction, 0.12);
  EXPECT_EQ(style.highlight.spokenFill, (crl::Color{53.0f / 255.0f, 212.0f / 255.0f, 1, 1}));
  EXPECT_EQ(style.highlight.saidFill, (crl::Color{1, 1, 1, 1}));
  EXPECT_EQ(style.highlight.attack * 12, 254016000000);
  EXPECT_EQ(style.runWords, 4);
}

}  // namespace
}  // namespace rhv::project
