#include "media/vector/svg_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

const std::string kRedSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                               R"(<rect x="0" y="0" width="20" height="20" fill="#ff0000"/></svg>)";

TEST(SvgReaderTest, InspectsSizeAndFeatures) {
  struct Case {
    const char* label;
    std::string text;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::string> features;
  };
  const Case cases[] = {
      {"width and height", kRedSquare, 40, 20, {}},
      {"viewBox only",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30.5 12"/>)",
       31,
       12,
       {}},
      {"SMIL and script",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" )"
       R"(height="10"><animate attributeName="x" from="0" to="5" dur="4s"/></rect>)"
       R"(<script>alert(1)</script></svg>)",
       10,
       10,
       {"SVG animation (SMIL)", "SVG scripts"}},
      {"CSS animation",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><style>)"
       R"(@keyframes spin { to { opacity: 0 } }</style><settings/></svg>)",
       10,
       10,
       {"SVG animation (CSS)"}},
  };
  for (const Case& c : cases) {
    const SvgInfo info = InspectSvgDocumentBytes(c.text);
    ASSERT_EQ(info.error, "") << c.label;
    EXPECT_EQ(info.width, c.width) << c.label;
    EXPECT_EQ(info.height, c.height) << c.label;
    EXPECT_EQ(info.animationDuration, 0) << c.label;  // animation is not evaluated
    EXPECT_EQ(info.unsupportedFeatures, c.features) << c.label;
  }
}

TEST(SvgReaderTest, RefusesDocumentsItCannotUse) {
  struct Case {
    const char* label;
    std::string text;
    std::string errorStart;
  };
  const Case cases[] = {
      {"empty", "", "The SVG file is empty."},
      {"not XML", "hello", "The SVG XML is invalid at byte "},
      {"truncated", kRedSquare.substr(0, 30), "The SVG XML is invalid at byte "},
      {"no size", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)",
       "This SVG does not declare finite, representable dimensions"},
      {"absurd size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="3e9" height="9"/>)",
       "This SVG does not declare finite, representable dimensions"},
  };
  for (const Case& c : cases) {
    const SvgInfo info = InspectSvgDocumentBytes(c.text);
    EXPECT_EQ(info.error.rfind(c.errorStart, 0), 0u) << c.label << ": " << info.error;
    EXPECT_EQ(info.width, 0) << c.label;
  }
}

TEST(SvgReaderTest, RasterizesAtExactlyTheRequestedSize) {
  crl::platform::testing::TempFolder folder;
  crl::platform::testing::WriteText(folder / "square.svg", kRedSquare);
  const std::u16string path = crl::platform::WidenText((folder / "square.svg").string());
  EXPECT_EQ(InspectSvgDocumentFile(path).width, 40);

  // The document is 2:1 and its left half is red, drawn here at twice its size.
  const VectorRaster raster = RenderSvgFile(path, 80, 40);
  ASSERT_TRUE(raster.pixels) << raster.error;
  EXPECT_EQ(raster.width, 80);
  EXPECT_EQ(raster.height, 40);
  EXPECT_EQ(raster.stride, 320);
  ASSERT_EQ(raster.pixels->size(), 80u * 40 * 4);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 80 + x) * 4;
    return std::vector<int>(raster.pixels->begin() + at, raster.pixels->begin() + at + 4);
  };
  EXPECT_EQ(pixel(10, 20), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(70, 20), (std::vector<int>{0, 0, 0, 0}));

  EXPECT_EQ(RenderSvgFile(path, 0, 10).error,
            "The vector media cannot be drawn at 0 x 10 pixels.");
  EXPECT_EQ(RenderSvgFile(u"/no/such.svg", 10, 10).error, "The SVG file could not be read.");
  EXPECT_EQ(RenderSvgFile(crl::platform::WidenText(folder.path().string()), 10, 10).error,
            "The SVG file could not be read.");
}

TEST(SvgReaderTest, AnimationDrawsTheDocumentAtEachTime) {
  crl::platform::testing::TempFolder folder;
  crl::platform::testing::WriteText(
      folder / "fade.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"><rect width="8" )"
      R"(height="4" fill="red"><animate attributeName="opacity" values="1;0" dur="2s"/>)"
      R"(</rect></svg>)");
  crl::platform::testing::WriteText(folder / "square.svg", kRedSquare);
  SvgAnimationFrames animation;
  EXPECT_FALSE(animation.Load(u"/no/such.svg", 8, 4));
  EXPECT_EQ(animation.LastError(), "The SVG file is empty.");
  EXPECT_FALSE(animation.Load(crl::platform::WidenText((folder / "square.svg").string()), 8, 4));
  EXPECT_EQ(animation.LastError(), "The SVG contains no supported animation tracks.");
  ASSERT_TRUE(animation.Load(crl::platform::WidenText((folder / "fade.svg").string()), 8, 4));
  const VectorRaster early = animation.SerializeAt(0);
  const VectorRaster half = animation.SerializeAt(254016000000);
  ASSERT_TRUE(early.pixels && half.pixels);
  EXPECT_EQ((*early.pixels)[3], 255);
  EXPECT_EQ((*half.pixels)[3], 127);
  EXPECT_EQ((*half.pixels)[2], 127);  // premultiplied red
}

}  // namespace
}  // namespace rhv::media
