#include "platform/colors/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/text/text_conversion.h"

namespace crl {
namespace {

Color FromBytes(int r, int g, int b, int a) {
  return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

TEST(ParseHexColorTest, ReadsTheFourLengths) {
  struct Case {
    std::u16string_view text;
    std::optional<Color> color;
  };
  const Case cases[] = {
      {u"  #fff\t", FromBytes(255, 255, 255, 255)},
      {u"ABC", FromBytes(0xAA, 0xBB, 0xCC, 255)},
      {u"#1234", FromBytes(0x11, 0x22, 0x33, 0x44)},
      {u"#E5484D", FromBytes(0xE5, 0x48, 0x4D, 255)},
      {u"#11223344", FromBytes(0x11, 0x22, 0x33, 0x44)},
      {u"\u00A0#00a2C7\u3000", FromBytes(0x00, 0xA2, 0xC7, 255)},
      {u"#12345", std::nullopt},
      {u"#1234567", std::nullopt},
      {u"#123456789", std::nullopt},
      {u"#ggg", std::nullopt},
      {u"# fff", std::nullopt},
      {u"##fff", std::nullopt},
      {u"#", std::nullopt},
      {u"", std::nullopt},
      {u"   ", std::nullopt},
      {u"#\uFF21BC", std::nullopt},  // full-width A
      {u"0x123", std::nullopt},
  };
  for (const Case& c : cases) {
    Color out{0.25f, 0.25f, 0.25f, 0.25f};
    const bool parsed = ParseHexColor(c.text, out);
    EXPECT_EQ(parsed, c.color.has_value()) << platform::NarrowText(c.text);
    EXPECT_EQ(out, c.color.value_or(Color{0.25f, 0.25f, 0.25f, 0.25f}))
        << platform::NarrowText(c.text);
  }
}

TEST(FormatHexColorTest, ClampsAndLeavesOutOpaqueAlpha) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Color color;
    std::u16string_view text;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, u"#FF0000"},
      {{0.5f, 0.5f, 0.5f, 0.5f}, u"#80808080"},
      {{2, -1, 0.2f, 1.5f}, u"#FF0033"},
      {{0, 0, 0, 0}, u"#00000000"},
      {{0.001f, 0.999f, 0.6f, 0.99f}, u"#00FF99FC"},
      {{nan, inf, -inf, nan}, u"#00FF0000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatHexColor(c.color), c.text);
}

TEST(HexColorRoundTripTest, EveryByteValueSurvivesBothWays) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int byte = 0; byte < 256; ++byte) {
    const std::string pair = {kHex[byte >> 4], kHex[byte & 15]};
    for (const std::string& text : {"#" + pair + pair + pair, "#1020" + pair + pair}) {
      Color color;
      ASSERT_TRUE(ParseHexColor(platform::WidenText(text), color)) << text;
      const std::string expected = text.substr(7) == "FF" ? text.substr(0, 7) : text;
      EXPECT_EQ(platform::NarrowText(FormatHexColor(color)), expected);
    }
  }
}

}  // namespace
}  // namespace crl
