#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/records/mask.h"
#include "project/records/tests/mask_point_with_id.h"

namespace rhv::project {
namespace {

using testing::MaskPointWithId;

// Mask 1 with contour 5 (points 12 and 13) and contour 6 (no points).
Mask TwoContours() {
  Mask mask;
  mask.id = 1;
  MaskContour five;
  five.id = 5;
  five.shape = MaskShape::Brush;
  five.points = {MaskPointWithId(12), MaskPointWithId(13)};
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
    EXPECT_EQ(mask.FindCurve(c.name), c.curve);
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
    EXPECT_EQ(keyed.KeyOption(c.name), c.keyed);
    const Curve* curve = keyed.FindCurve(c.name);
    if (c.keyed) {
      ASSERT_NE(curve, nullptr);
      EXPECT_EQ(curve->constant, c.constant);
      EXPECT_TRUE(curve->keys.empty());
    } else {
      EXPECT_TRUE(keyed == mask);
    }
  }
  // A curve already there stays as it is.
  mask.optionCurves[u"Falloff"].SetKeyValue(10, 1, Interpolation::Hold);
  Mask again = mask;
  EXPECT_TRUE(again.KeyOption(u"Falloff"));
  EXPECT_TRUE(again == mask);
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
  EXPECT_TRUE(base == TwoContours());
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    Mask changed = base;
    changes[i](changed);
    EXPECT_FALSE(base == changed);
    EXPECT_FALSE(changed == base);
  }

  // Tracking samples compare by their values.
  Mask tracked = base;
  tracked.contours[1].tracking = MaskTracking{};
  tracked.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 1.0f, {}}});
  Mask copy = tracked;
  copy.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 1.0f, {}}});
  EXPECT_TRUE(tracked == copy);
  copy.contours[1].tracking->frames = std::make_shared<std::vector<MaskTrackFrame>>(
      std::vector<MaskTrackFrame>{{0, 0.5f, 0.5f, 0.5f, {}}});
  EXPECT_FALSE(tracked == copy);
}

TEST(MaskParametersTest, BytesGrowWithWhatTheMaskHolds) {
  const Mask base = TwoContours();
  const std::uint64_t bytes = base.MemoryCost();
  EXPECT_GE(bytes, sizeof(Mask) + 2 * sizeof(MaskContour) + 2 * sizeof(MaskPoint));

  Mask keyed = base;
  keyed.feather.SetKeyValue(0, 1, Interpolation::Linear);
  keyed.feather.SetKeyValue(10, 2, Interpolation::Linear);
  EXPECT_EQ(keyed.MemoryCost(), bytes + keyed.feather.keys.capacity() * sizeof(CurveKey));

  Mask scored = base;
  scored.contours[1].scores.assign(1000, 0);
  EXPECT_GE(scored.MemoryCost(), bytes + 1000);

  // Reserved room counts, not only what is used.
  Mask reserved = base;
  reserved.name.reserve(500);
  EXPECT_GE(reserved.MemoryCost(), bytes + 2 * (reserved.name.capacity() - base.name.capacity()));
  Mask option = base;
  option.optionCurves[u"Invert"] = Curve(1);
  EXPECT_GT(option.MemoryCost(), bytes + 2 * 6);
}

TEST(MaskParametersTest, ValuesFollowCurvesElseTheStoredSwitches) {
  Mask mask = TwoContours();
  mask.falloff = 2;
  mask.contours[1].combine = MaskCombine::Exclude;
  mask.contours[1].enabled = false;
  mask.feather.SetKeyValue(0, 0, Interpolation::Linear);
  mask.feather.SetKeyValue(100, 10, Interpolation::Linear);
  const struct {
    const char16_t* name;
    double value;
  } cases[] = {
      {u"Feather", 5},        {u"Falloff", 2},         {u"Invert", 0},
      {u"Enabled", 1},        {u"Antialias", 1},       {u"Direction", 0},
      {u"Contour 6/Enabled", 0}, {u"Contour 6/Combine", 4}, {u"Contour 5/Width", 0.5},
      {u"Combine", -1},       {u"Contour 9/Width", -1}, {u"Contour 9/Enabled", -1},
      {u"Nothing", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_DOUBLE_EQ(mask.ParameterValue(c.name, 50), c.value);
  }
  // Once made animatable, "Enabled" follows its curve.
  EXPECT_EQ(mask.FindCurve(u"Enabled"), nullptr);
  ASSERT_TRUE(mask.KeyOption(u"Enabled"));
  ASSERT_NE(mask.FindCurve(u"Enabled"), nullptr);
  mask.FindCurve(u"Enabled")->SetKeyValue(40, 0, Interpolation::Hold);
  EXPECT_EQ(mask.ParameterValue(u"Enabled", 50), 0);
}

TEST(MaskParametersTest, KeyAllOptionsKeysEverySwitch) {
  Mask mask = TwoContours();
  mask.KeyAllOptions();
  EXPECT_EQ(mask.optionCurves.size(), 5u);
  for (const MaskContour& contour : mask.contours) {
    EXPECT_EQ(contour.optionCurves.size(), 2u);
    EXPECT_EQ(contour.optionCurves.at(u"Combine").constant, 0);
  }
  std::string message;
  EXPECT_TRUE(mask.Validate(&message)) << message;
}

TEST(MaskParametersTest, VisitCurvesWalksInTheDocumentedOrder) {
  Mask mask = TwoContours();
  mask.optionCurves[u"Invert"] = Curve(1);
  mask.contours[0].optionCurves[u"Enabled"] = Curve(1);
  std::vector<const Curve*> expected = {&mask.feather, &mask.expand, &mask.opacity,
                                        &mask.threshold, &mask.optionCurves[u"Invert"]};
  for (MaskContour& contour : mask.contours) {
    for (Curve* curve : {&contour.x, &contour.y, &contour.width, &contour.height,
                         &contour.rotation, &contour.brushSize, &contour.opacity, &contour.blur})
      expected.push_back(curve);
    for (auto& [name, curve] : contour.optionCurves)
      expected.push_back(&curve);
    for (MaskPoint& point : contour.points) {
      for (Curve* curve : {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY})
        expected.push_back(curve);
    }
  }
  std::vector<const Curve*> visited;
  mask.VisitCurves([&](Curve& curve) { visited.push_back(&curve); });
  EXPECT_EQ(visited, expected);
}

}  // namespace
}  // namespace rhv::project
