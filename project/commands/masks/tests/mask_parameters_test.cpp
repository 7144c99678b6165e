#include "project/commands/masks/mask_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

MaskPoint Point(std::uint64_t id) {
  MaskPoint point;
  point.id = id;
  return point;
}

// Mask 1 with contour 5 (points 12 and 13) and contour 6 (no points).
Mask TwoContours() {
  Mask mask;
  mask.id = 1;
  MaskContour five;
  five.id = 5;
  five.shape = MaskShape::Brush;
  five.points = {Point(12), Point(13)};
  MaskContour six;
  six.id = 6;
  mask.contours = {five, six};
  return mask;
}

TEST(MaskParametersTest, CurvesByName) {
  Mask mask = TwoContours();
  mask.optionCurves[u"Invert"] = Curve(1);
  mask.contours[0].optionCurves[u"Combine"] = Curve(2);
  const struct {
    const char16_t* name;
    const Curve* curve;
  } cases[] = {
      {u"Feather", &mask.feather},
      {u"Threshold", &mask.threshold},
      {u"Invert", &mask.optionCurves[u"Invert"]},
      {u"Enabled", nullptr},  // a switch without a curve
      {u"feather", nullptr},
      {u"Contour 5/Width", &mask.contours[0].width},
      {u"Contour 6/Brush Size", &mask.contours[1].brushSize},
      {u"Contour 5/Combine", &mask.contours[0].optionCurves[u"Combine"]},
      {u"Contour 6/Combine", nullptr},
      {u"Contour 5/Point 12/In X", &mask.contours[0].points[0].inX},
      {u"Contour 5/Point 13/Out Y", &mask.contours[0].points[1].outY},
      {u"Contour 6/Point 12/X", nullptr},  // the point belongs to another contour
      {u"Contour 05/Width", nullptr},
      {u"Contour 7/Width", nullptr},
      {u"Contour 5/", nullptr},
      {u"Combine", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(FindMaskCurve(mask, c.name), c.curve);
  }
}

TEST(MaskParametersTest, SwitchesBecomeAnimatable) {
  Mask mask = TwoContours();
  mask.falloff = 3;
  mask.contours[1].combine = MaskCombine::Intersect;
  mask.contours[1].enabled = false;
  const struct {
    const char16_t* name;
    bool keyed;
    double constant;
  } cases[] = {
      {u"Falloff", true, 3},
      {u"Enabled", true, 1},
      {u"Contour 6/Combine", true, 2},
      {u"Contour 6/Enabled", true, 0},
      {u"Feather", false, 0},
      {u"Contour 5/Width", false, 0},
      {u"Contour 9/Enabled", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    Mask keyed = mask;
    EXPECT_EQ(KeyMaskOption(keyed, c.name), c.keyed);
    const Curve* curve = FindMaskCurve(keyed, c.name);
    if (c.keyed) {
      ASSERT_NE(curve, nullptr);
      EXPECT_EQ(curve->constant, c.constant);
      EXPECT_TRUE(curve->keys.empty());
    } else {
      EXPECT_TRUE(SameMask(keyed, mask));
    }
  }
  // A curve already there stays as it is.
  mask.optionCurves[u"Falloff"].SetKeyValue(10, 1, Interpolation::Hold);
  Mask again = mask;
  EXPECT_TRUE(KeyMaskOption(again, u"Falloff"));
  EXPECT_TRUE(SameMask(again, mask));
}

TEST(MaskParametersTest, EqualityReachesEveryLevel) {
  const std::function<void(Mask&)> changes[] = {
      [](Mask& m) { m.name = u"Other"; },
      [](Mask& m) { m.direction = 1; },
      [](Mask& m) { m.expand = Curve(2); },
      [](Mask& m) { m.optionCurves[u"Invert"] = Curve(0); },
      [](Mask& m) { m.contours[1].combine = MaskCombine::Exclude; },
      [](Mask& m) { m.contours[1].blur = Curve(1); },
      [](Mask& m) { m.contours[0].points[1].outX = Curve(1); },
      [](Mask& m) { m.contours[0].points.pop_back(); },
      [](Mask& m) { m.contours[1].model = "segmenter"; },
      [](Mask& m) { m.contours[1].analyzedSourceTime = 7; },
      [](Mask& m) {
        MaskTracking tracking;
        tracking.frames = std::make_shared<std::vector<MaskTrackFrame>>(
            std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 1.0f, {}}});
        m.contours[1].tracking = tracking;
      },
  };
  const Mask base = TwoContours();
  EXPECT_TRUE(SameMask(base, TwoContours()));
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    Mask changed = base;
    changes[i](changed);
    EXPECT_FALSE(SameMask(base, changed));
    EXPECT_FALSE(SameMask(changed, base));
  }

  // Tracking samples compare by their values.
  Mask tracked = base;
  tracked.contours[1].tracking = MaskTracking{};
  tracked.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 1.0f, {}}});
  Mask copy = tracked;
  copy.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 1.0f, {}}});
  EXPECT_TRUE(SameMask(tracked, copy));
  copy.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 0.5f, {}}});
  EXPECT_FALSE(SameMask(tracked, copy));
}

TEST(MaskParametersTest, BytesGrowWithWhatTheMaskHolds) {
  const Mask base = TwoContours();
  const std::uint64_t bytes = ApproximateMaskBytes(base);
  EXPECT_GE(bytes, 224u + 2 * 448u + 2 * 200u);

  Mask keyed = base;
  keyed.feather.SetKeyValue(0, 1, Interpolation::Linear);
  keyed.feather.SetKeyValue(10, 2, Interpolation::Linear);
  EXPECT_EQ(ApproximateMaskBytes(keyed), bytes + 2 * 56);

  Mask scored = base;
  scored.contours[1].scores.assign(1000, 0);
  EXPECT_GE(ApproximateMaskBytes(scored), bytes + 1000);
}

}  // namespace
}  // namespace rhv::project
