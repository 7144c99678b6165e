#include "graphics/svg_media/svg_animation.h"

#include <string>

#include <gtest/gtest.h>

#include "graphics/svg_media/svg_import.h"

namespace rhv::media {
namespace {

constexpr std::int64_t kOneSecond = kSmilTicksPerSecond;

// A 10 × 10 picture whose rect carries the animation elements given.
std::string Animated(const std::string& rectAttributes, const std::string& animations) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect "
         "width=\"10\" height=\"10\" " +
         rectAttributes + ">" + animations + "</rect></svg>";
}

// The value the rect's attribute holds in the document at a time, or "(none)".
std::string RectAttributeAt(SvgAnimation& animation, const std::string& name,
                            std::int64_t ticks) {
  const std::string text = animation.DocumentAt(ticks);
  const std::size_t rect = text.find("<rect");
  const std::size_t close = text.find('>', rect);
  const std::string element = text.substr(rect, close - rect);
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

TEST(SvgAnimationTest, EvaluatesTracksOverTime) {
  struct Sample {
    std::int64_t ticks;
    const char* value;
  };
  struct Case {
    std::string svg;
    const char* attribute;
    std::vector<Sample> samples;
  } const cases[] = {
      {Animated("opacity=\"0.8\"",
                "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"2s\" begin=\"1s\"/>"),
       "opacity",
       {{kOneSecond / 2, "0.8"}, {2 * kOneSecond, "0.5"}, {4 * kOneSecond, "0.8"}}},
      {Animated("", "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"2s\" begin=\"1s\"/>"),
       "opacity",
       {{2 * kOneSecond, "0.5"}, {4 * kOneSecond, "(none)"}}},
      {Animated("", "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"2s\" "
                    "repeatCount=\"1.5\" fill=\"freeze\"/>"),
       "opacity",
       {{10 * kOneSecond, "0.5"}}},
      {Animated("", "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"2s\" "
                    "repeatCount=\"2\" fill=\"freeze\"/>"),
       "opacity",
       {{10 * kOneSecond, "0"}}},
      {Animated("", "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"2s\" "
                    "repeatCount=\"indefinite\"/>"),
       "opacity",
       {{kOneSecond, "0.5"}, {3 * kOneSecond, "(none)"}}},
      {Animated("rx=\"3\"", "<set attributeName=\"rx\" to=\"10px\" dur=\"1s\"/>"),
       "rx",
       {{kOneSecond / 2, "10px"}, {kOneSecond, "3"}}},
      {Animated("", "<animate attributeName=\"x\" values=\"0px;10px\" dur=\"1s\"/>"),
       "x",
       {{kOneSecond / 2, "5px"}}},
      {Animated("", "<animate attributeName=\"x\" values=\"0;3;6\" dur=\"3s\" "
                    "calcMode=\"discrete\"/>"),
       "x",
       {{kOneSecond - 1, "0"}, {kOneSecond, "3"}, {2 * kOneSecond, "6"}}},
      {Animated("", "<animate attributeName=\"x\" values=\"0;10;30\" dur=\"3s\" "
                    "calcMode=\"paced\"/>"),
       "x",
       {{kOneSecond, "10"}, {2 * kOneSecond, "20"}}},
      {Animated("", "<animate attributeName=\"x\" from=\"2\" by=\"4\" dur=\"1s\" "
                    "fill=\"freeze\"/>"),
       "x",
       {{2 * kOneSecond, "6"}}},
      {Animated("", "<animate attributeName=\"x\" values=\"0;100\" dur=\"1s\" "
                    "calcMode=\"spline\" keySplines=\"0 0 1 1\"/>"),
       "x",
       {{0, "0"}, {kOneSecond, "(none)"}}},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1e30\" dur=\"1s\" "
                    "repeatDur=\"0.5s\" fill=\"freeze\"/>"),
       "x",
       {{kOneSecond, "5e+29"}}},
  };
  for (const Case& c : cases) {
    SvgAnimation animation;
    ASSERT_TRUE(animation.Open(c.svg, 0, 0)) << c.svg << ": " << animation.Error();
    for (const Sample& sample : c.samples) {
      EXPECT_EQ(RectAttributeAt(animation, c.attribute, sample.ticks), sample.value)
          << c.svg << " at " << sample.ticks;
    }
  }
}

TEST(SvgAnimationTest, RefusesWhatItDoesNotSupport) {
  struct Case {
    std::string svg;
    std::string error;
  } const cases[] = {
      {Animated("", "<animateTransform attributeName=\"transform\" dur=\"1s\"/>"),
       "This SVG animation element is not implemented: animateTransform"},
      {Animated("", "<animate attributeName=\"fill\" values=\"red;blue\" dur=\"1s\"/>"),
       "SVG animation of this attribute is not implemented: fill"},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" additive=\"sum\"/>"),
       "SVG animation attribute is not implemented: additive"},
      {Animated("", "<animate attributeName=\"x\" attributeType=\"CSS\" values=\"0;1\" "
                    "dur=\"1s\"/>"),
       "SVG CSS animation targets are not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\"/><animate "
                    "attributeName=\"x\" values=\"0;1\" dur=\"2s\"/>"),
       "Composed SVG animations of the same attribute are not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" begin=\"click\"/>"),
       "This SVG animation begin time is not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\"/>"),
       "This SVG animation requires a finite positive duration."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" repeatCount=\"0\"/>"),
       "This SVG animation repeat count is not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" "
                    "repeatCount=\"1e30\"/>"),
       "The SVG animation duration exceeds the timeline limit."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" repeatDur=\"0s\"/>"),
       "Invalid SVG repeat duration."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" begin=\"2s\" "
                    "end=\"1s\"/>"),
       "This SVG animation end time is not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" fill=\"hold\"/>"),
       "Invalid SVG animation fill mode."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\" calcMode=\"x\"/>"),
       "This SVG calculation mode is not implemented."},
      {Animated("", "<set attributeName=\"x\" to=\"a\" dur=\"1s\"/>"), "Invalid SVG set value."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;10px\" dur=\"1s\"/>"),
       "Invalid or mixed-unit SVG animation values."},
      {Animated("", "<animate attributeName=\"x\" from=\"0px\" to=\"1\" dur=\"1s\"/>"),
       "Invalid SVG animation to value."},
      {Animated("", "<animate attributeName=\"x\" from=\"1e308\" by=\"1e308\" dur=\"1s\"/>"),
       "SVG animation value exceeds the numeric limit."},
      {Animated("", "<animate attributeName=\"x\" from=\"0\" dur=\"1s\"/>"),
       "The SVG animation has no target value."},
      {Animated("", "<animate attributeName=\"x\" to=\"1\" dur=\"1s\"/>"),
       "SVG underlying-value animation is not implemented."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" keyTimes=\"0;0.5\" "
                    "dur=\"1s\"/>"),
       "Invalid SVG animation key times."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" calcMode=\"spline\" "
                    "keySplines=\"0 0 1 1;\" dur=\"1s\"/>"),
       "Invalid SVG animation key splines."},
      {Animated("", ""), "The SVG contains no supported animation tracks."},
      {Animated("", "<animate attributeName=\"x\" values=\"0;1\" dur=\"1s\"/><script/>"),
       "SVG CSS and scripted animation evaluation is not implemented."},
  };
  for (const Case& c : cases) {
    SvgAnimation animation;
    EXPECT_FALSE(animation.Open(c.svg, 0, 0)) << c.svg;
    EXPECT_EQ(animation.Error(), c.error) << c.svg;
    EXPECT_EQ(animation.End(), 0) << c.svg;
    EXPECT_EQ(animation.SerializeAt(0).error, c.error);
  }
  SvgAnimation animation;
  EXPECT_FALSE(animation.Open(Animated("", "<set attributeName=\"x\" to=\"1\" dur=\"1s\"/>"),
                              8193, 1));
  EXPECT_EQ(animation.Error(), "The SVG animation raster dimensions exceed the supported limit.");
  // Animations of x on two different elements are fine.
  EXPECT_TRUE(animation.Open(
      "<svg width=\"4\" height=\"4\"><rect width=\"1\" height=\"1\"><set attributeName=\"x\" "
      "to=\"1\" dur=\"1s\"/></rect><rect width=\"1\" height=\"1\"><set attributeName=\"x\" "
      "to=\"2\" dur=\"2s\"/></rect></svg>",
      0, 0));
  EXPECT_EQ(animation.End(), 2 * kOneSecond);
}

TEST(SvgAnimationTest, FramesDrawTheDocumentAtTheirTime) {
  SvgAnimation animation;
  ASSERT_TRUE(animation.Open(
      Animated("fill=\"red\"", "<animate attributeName=\"opacity\" values=\"0;1\" dur=\"1s\" "
                               "fill=\"freeze\"/><image/>"),
      20, 20));
  const RasterFrame start = animation.SerializeAt(0);
  const RasterFrame end = animation.SerializeAt(kOneSecond);
  ASSERT_TRUE(start.Usable() && end.Usable());
  EXPECT_EQ(start.width, 20);
  EXPECT_EQ((*start.pixels)[3], 0);
  EXPECT_EQ((*end.pixels)[3], 255);
  EXPECT_EQ((*end.pixels)[2], 255);
  EXPECT_EQ(end.unsupportedFeatures, std::vector<std::string>{"embedded images"});
}

TEST(SvgAnimationTest, ImportReportsHowLongTheAnimationLasts) {
  const SvgImportInfo brief =
      InspectSvgText(Animated("", "<set attributeName=\"x\" to=\"1\" dur=\"10ms\"/>"));
  EXPECT_EQ(brief.duration, kShortestSvgAnimation);
  EXPECT_TRUE(brief.unsupportedFeatures.empty());
  const SvgImportInfo longer =
      InspectSvgText(Animated("", "<set attributeName=\"x\" to=\"1\" begin=\"1s\" dur=\"2s\"/>"));
  EXPECT_EQ(longer.duration, 3 * kOneSecond);
  const SvgImportInfo mixed = InspectSvgText(
      Animated("style=\"animation: spin 1s\"", "<set attributeName=\"x\" to=\"1\" dur=\"1s\"/>"));
  EXPECT_EQ(mixed.duration, 0);
  EXPECT_EQ(mixed.animationNote, "SVG CSS and scripted animation evaluation is not implemented.");
  EXPECT_EQ(mixed.unsupportedFeatures,
            (std::vector<std::string>{"SVG animation (CSS)", "SVG animation (SMIL)"}));
}

TEST(SvgAnimationTest, LinearSplinesEaseLinearly) {
  for (const double w : {0.1, 0.25, 0.5, 0.9}) {
    EXPECT_NEAR(EaseSvgKeySpline({0, 0, 1, 1}, w), w, 1e-9);
  }
  EXPECT_LT(EaseSvgKeySpline({0.42, 0, 0.58, 1}, 0.25), 0.25);
}

}  // namespace
}  // namespace rhv::media
