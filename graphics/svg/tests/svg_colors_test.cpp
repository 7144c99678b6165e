#include "graphics/svg/svg_colors.h"

#include <gtest/gtest.h>

#include "graphics/svg/svg_picture.h"

namespace rhv::media {
namespace {

TEST(SvgColorsTest, ReadsEveryColorForm) {
  struct Case {
    const char* text;
    std::uint32_t color;
  } const cases[] = {
      {"#fff", SvgRgb(255, 255, 255)},
      {"#ffffff", SvgRgb(255, 255, 255)},
      {"#102030", SvgRgb(16, 32, 48)},
      {"#ABC", SvgRgb(170, 187, 204)},
      {"#abcd", SvgRgb(170, 187, 204)},
      {"#ab", kSvgGrey},
      {"#ggg", kSvgGrey},
      {"   #000", SvgRgb(0, 0, 0)},
      {"rgb(1, 2,3)", SvgRgb(1, 2, 3)},
      {"rgb( 10 ,20 , 300)", SvgRgb(10, 20, 255)},
      // 50 × 2.55 falls just short of 127.5 in binary.
      {"rgb(100%, 50%, 0%)", SvgRgb(255, 127, 0)},
      {"rgb(+10.5%,0%,0% )", SvgRgb(27, 0, 0)},
      {"rgb(200%,0%,0%)", SvgRgb(255, 0, 0)},
      {"rgb(10.%,0%,0%)", kSvgGrey},
      {"rgb(10%,0%,0%", kSvgGrey},
      {"rgb(-10%,0%,0%)", kSvgGrey},
      {"rgb(a,b,c)", kSvgGrey},
      {"red", SvgRgb(255, 0, 0)},
      {"cornflowerblue", SvgRgb(100, 149, 237)},
      {"lightgoldenrodyellow", SvgRgb(250, 250, 210)},
      {"yellowgreen", SvgRgb(154, 205, 50)},
      {"Red", kSvgGrey},
      {"rgba(1,2,3,0.5)", kSvgGrey},
      {"currentColor", kSvgGrey},
      {"transparent", kSvgGrey},
      {"", kSvgGrey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSvgColor(c.text), c.color) << c.text;
  }
  EXPECT_EQ(SvgColorKeywordCount(), 147u);
}

}  // namespace
}  // namespace rhv::media
