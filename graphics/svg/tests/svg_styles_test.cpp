#include <string>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

constexpr const char* kRect = "<rect width=\"10\" height=\"10\" ";

// The fill colour of the document's only shape, or 0 when there is none.
std::uint32_t OnlyFill(const std::string& body) {
  const auto picture = ParseSvgBody(body);
  if (picture->shapes.size() != 1) return 0;
  return picture->shapes[0].fill.color;
}

TEST(SvgStylesTest, ClassRulesFollowDocumentOrder) {
  const std::uint32_t red = SvgRgba(255, 0, 0);
  const std::uint32_t green = SvgRgba(0, 128, 0);
  const std::uint32_t blue = SvgRgba(0, 0, 255);
  const std::uint32_t black = SvgRgba(0, 0, 0);
  struct Case {
    std::string body;
    std::uint32_t fill;
  } const cases[] = {
      {"<style>.a{fill:red}</style>" + std::string(kRect) + "class=\"a\" fill=\"blue\"/>", blue},
      {"<style>.a{fill:red}</style>" + std::string(kRect) + "fill=\"blue\" class=\"a\"/>", red},
      {"<style>.a{fill:red} .a{fill:green}</style>" + std::string(kRect) + "class=\"a\"/>", red},
      {"<style>.a{fill:red}</style><style>.b{fill:green}</style>" + std::string(kRect) +
           "class=\"b a\"/>",
       red},
      {"<style>.a{fill:red}</style><style>.b{fill:green}</style>" + std::string(kRect) +
           "class=\"a b\"/>",
       green},
      {"<style>.a, .b{fill:red}</style>" + std::string(kRect) + "class=\"b\"/>", red},
      {"<style>#x, rect, *{fill:red}</style>" + std::string(kRect) + "id=\"x\"/>", black},
      {"<style>svg .a{fill:green}</style>" + std::string(kRect) + "class=\"a\"/>", green},
      {"<style>.a.b{fill:green}</style>" + std::string(kRect) + "class=\"a.b\"/>", green},
      {"<style>.a:hover{fill:green}</style>" + std::string(kRect) + "class=\"a\"/>", black},
      {std::string(kRect) + "class=\"a\"/><style>.a{fill:red}</style>", black},
      {"<style><![CDATA[.a{fill:red}]]></style>" + std::string(kRect) + "class=\"a\"/>", black},
      {"<style><!-- .a{fill:red} --></style>" + std::string(kRect) + "class=\"a\"/>", black},
      {"<style>.a{fill:red</style>" + std::string(kRect) + "class=\"a\"/>", red},
      {"<style>.a</style>" + std::string(kRect) + "class=\"a\"/>", black},
      {"<style>.A{fill:red}</style>" + std::string(kRect) + "class=\"a\"/>", black},
      // Rule text never applies further classes, so rules that name each other end.
      {"<style>.a{class:b;fill:red} .b{class:a;fill:green}</style>" + std::string(kRect) +
           "class=\"a\"/>",
       red},
      {std::string(kRect) + "style=\" fill : green ; stroke:red;;bogus\"/>", green},
      {std::string(kRect) + "style=\"fill:green !important\"/>", SvgRgba(128, 128, 128)},
      {std::string(kRect) + "fill=\"blue\" fill-opacity=\"0.5\"/>", SvgRgba(0, 0, 255, 127)},
      {std::string(kRect) + "fill=\"blue\" fill-opacity=\"50%\"/>", blue},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnlyFill(c.body), c.fill) << c.body;
  }
}

TEST(SvgStylesTest, GroupsScopeTheirAttributes) {
  const auto picture = ParseSvgBody(
      "<g fill=\"red\" display=\"none\"><rect width=\"1\" height=\"1\" display=\"inline\"/></g>"
      "<defs><g fill=\"green\"></g></defs><rect width=\"1\" height=\"1\"/>"
      "<g stroke=\"blue\" stroke-width=\"4\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\" "
      "stroke-miterlimit=\"-2\" fill-rule=\"evenodd\" stroke-dasharray=\"1, 2 3\" "
      "stroke-dashoffset=\"5\" paint-order=\"stroke fill markers\" opacity=\"2\" id=\"g1\">"
      "<rect width=\"1\" height=\"1\" fill=\"none\"/></g>");
  ASSERT_EQ(picture->shapes.size(), 3u);
  const SvgShape& hidden = picture->shapes[0];
  EXPECT_FALSE(hidden.Visible());
  EXPECT_EQ(hidden.fill.color, SvgRgba(255, 0, 0));
  const SvgShape& plain = picture->shapes[1];
  EXPECT_TRUE(plain.Visible());
  EXPECT_EQ(plain.fill.color, SvgRgba(0, 0, 0));
  EXPECT_EQ(plain.stroke.type, kSvgPaintNone);
  const SvgShape& stroked = picture->shapes[2];
  EXPECT_EQ(stroked.id, "g1");
  EXPECT_EQ(stroked.fill.type, kSvgPaintNone);
  EXPECT_EQ(stroked.stroke.type, kSvgPaintColor);
  EXPECT_EQ(stroked.stroke.color, SvgRgba(0, 0, 255));
  EXPECT_FLOAT_EQ(stroked.strokeWidth, 4.0f);
  EXPECT_EQ(stroked.strokeLineCap, 1);
  EXPECT_EQ(stroked.strokeLineJoin, 2);
  EXPECT_FLOAT_EQ(stroked.miterLimit, 0.0f);
  EXPECT_EQ(stroked.fillRule, 1);
  EXPECT_EQ(stroked.strokeDashCount, 3);
  EXPECT_FLOAT_EQ(stroked.strokeDashArray[2], 3.0f);
  EXPECT_FLOAT_EQ(stroked.strokeDashOffset, 5.0f);
  EXPECT_EQ(stroked.paintOrder, 18);
  EXPECT_FLOAT_EQ(stroked.opacity, 1.0f);
}

TEST(SvgStylesTest, ReadsPresentationValues) {
  struct Case {
    const char* attributes;
    int dashCount;
    std::uint8_t paintOrder;
  } const cases[] = {
      {"stroke-dasharray=\"none\"", 0, 24},
      {"stroke-dasharray=\"0 0\"", 0, 24},
      {"stroke-dasharray=\"1 2 3 4 5 6 7 8 9 10\"", 8, 24},
      {"paint-order=\"normal\"", 0, 24},
      {"paint-order=\"fill markers stroke\"", 0, 36},
      {"paint-order=\"markers fill stroke\"", 0, 33},
      {"paint-order=\"markers stroke fill\"", 0, 9},
      {"paint-order=\"stroke markers fill\"", 0, 6},
      {"paint-order=\"stroke\"", 0, 24},
  };
  for (const Case& c : cases) {
    const auto picture = ParseSvgBody(std::string(kRect) + c.attributes + "/>");
    ASSERT_EQ(picture->shapes.size(), 1u) << c.attributes;
    EXPECT_EQ(picture->shapes[0].strokeDashCount, c.dashCount) << c.attributes;
    EXPECT_EQ(picture->shapes[0].paintOrder, c.paintOrder) << c.attributes;
  }
}

TEST(SvgStylesTest, MarkupOddities) {
  // Unknown and prefixed elements are ignored, their children still read; no text yields nothing.
  EXPECT_EQ(ParseSvgBody("<x:rect width=\"5\" height=\"5\"/><foo><circle r=\"2\"/></foo>")
                ->shapes.size(),
            1u);
  for (const char* text : {"", "no markup", "<rect width=\"1\" height=\"1\""}) {
    const auto picture = ParseSvgText(text);
    EXPECT_TRUE(picture->shapes.empty()) << text;
    EXPECT_EQ(picture->width, 0.0f) << text;
    EXPECT_EQ(picture->height, 0.0f) << text;
  }
  // A value without quotes ends the attribute list; the id is capped at 63 characters.
  const auto picture = ParseSvgBody(std::string(kRect) + "fill=red id=\"" +
                                    std::string(80, 'i') + "\"/>");
  ASSERT_EQ(picture->shapes.size(), 1u);
  EXPECT_EQ(picture->shapes[0].id, "");
  EXPECT_EQ(picture->shapes[0].fill.color, SvgRgba(128, 128, 128));
  const auto capped = ParseSvgBody(std::string(kRect) + "id=\"" + std::string(80, 'i') + "\"/>");
  EXPECT_EQ(capped->shapes[0].id, std::string(63, 'i'));
}

}  // namespace
}  // namespace rhv::media
