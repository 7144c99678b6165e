#include "platform/colors/label_color.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "platform/colors/color.h"

namespace crl {
namespace {

TEST(LabelColorTest, HoldsTheTenColours) {
  struct Case {
    int index;
    std::u16string_view name;
    std::u16string_view hex;
  };
  const Case cases[] = {
      {0, u"None", u"#00000000"},         {1, u"Red", u"#E5484D"},     {2, u"Orange", u"#F76B15"},
      {3, u"Yellow", u"#FFC53D"},         {4, u"Green", u"#46A758"},   {5, u"Teal", u"#00A2C7"},
      {6, u"Blue", u"#3E63DD"},           {7, u"Purple", u"#8E4EC6"},  {8, u"Magenta", u"#D6409F"},
      {9, u"Gray", u"#8D8D8D"},           {-1, u"None", u"#00000000"}, {10, u"None", u"#00000000"},
      {INT32_MIN, u"None", u"#00000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelColorName(c.index), c.name) << c.index;
    EXPECT_EQ(FormatHexColor(LabelColorValue(c.index)), c.hex) << c.index;
  }
  EXPECT_EQ(LabelColorValue(1), (Color{0xE5 / 255.0f, 0x48 / 255.0f, 0x4D / 255.0f, 1.0f}));
  EXPECT_EQ(LabelColorValue(0), Color{});
}

TEST(LabelColorTest, NamesPassThroughTheTranslator) {
  platform::SetTranslator(
      [](std::u16string_view text) { return u"<" + std::u16string(text) + u">"; });
  platform::SetLanguageSetting(u"de");
  EXPECT_EQ(LabelColorName(3), u"<Yellow>");
  EXPECT_EQ(LabelColorName(42), u"<None>");
  platform::SetLanguageSetting(u"auto");
  platform::SetTranslator(nullptr);
  EXPECT_EQ(LabelColorName(3), u"Yellow");
}

}  // namespace
}  // namespace crl
