#include "export/encoders/embedded_caption_text.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

TEST(EmbeddedCaptionTextTest, EscapesBreaksBracesAndBackslashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a{b}\\c", "a\\{{}b}\\\xE2\x81\xA0" "c"},
      {"x\r\ny", "x\\Ny"},
      {"x\ny", "x\\Ny"},
      {"x\ry", "x\\Ny"},
      {"x\r\r\ny", "x\\N\\Ny"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeAssText(text), escaped) << text;
}

TEST(EmbeddedCaptionTextTest, StyleHeaderIsThirteenLinesOf548Bytes) {
  const std::string_view header = EmbeddedCaptionStyleHeader();
  EXPECT_EQ(header.size(), 548u);
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 13);
  EXPECT_TRUE(header.ends_with("Effect, Text\n"));
  EXPECT_LT(header.size(), kEmbeddedCaptionHeaderBuffer);
}

}  // namespace
}  // namespace rhv::media
