#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project/records/mask.h"
#include "project/records/mask_names.h"

namespace rhv::project {
namespace {

MaskPoint PlacedPoint(std::uint64_t id, double x = 0.5, double y = 0.5) {
  MaskPoint point;
  point.id = id;
  point.x = Curve(x);
  point.y = Curve(y);
  return point;
}

TEST(MaskModelTest, TheShapeConstructorMakesAnEditorMask) {
  const Mask mask(MaskShape::Path, 7, 8);
  EXPECT_EQ(mask.id, 7u);
  EXPECT_EQ(mask.name, u"Path");
  EXPECT_TRUE(mask.enabled);
  EXPECT_TRUE(mask.antialias);
  EXPECT_FALSE(mask.invert);
  EXPECT_EQ(mask.falloff, 0);
  EXPECT_EQ(mask.direction, 0);
  EXPECT_EQ(mask.feather.constant, 0);
  EXPECT_EQ(mask.expand.constant, 0);
  EXPECT_EQ(mask.opacity.constant, 100);
  EXPECT_EQ(mask.threshold.constant, 0.5);
  ASSERT_EQ(mask.contours.size(), 1u);
  const MaskContour& contour = mask.contours[0];
  EXPECT_EQ(contour.id, 8u);
  EXPECT_EQ(contour.shape, MaskShape::Path);
  EXPECT_EQ(contour.combine, MaskCombine::Add);
  EXPECT_TRUE(contour.enabled);
  EXPECT_EQ(contour.x.constant, 0.5);
  EXPECT_EQ(contour.y.constant, 0.5);
  EXPECT_EQ(contour.width.constant, 1.0);
  EXPECT_EQ(contour.height.constant, 1.0);
  EXPECT_EQ(contour.rotation.constant, 0);
  EXPECT_EQ(contour.brushSize.constant, 24);
  EXPECT_EQ(contour.opacity.constant, 100);
  EXPECT_EQ(contour.blur.constant, 0);
  EXPECT_TRUE(contour.points.empty());

  const struct {
    MaskShape shape;
    const char16_t* name;
    double size;
  } cases[] = {{MaskShape::Rectangle, u"Rectangle", 0.5}, {MaskShape::Ellipse, u"Ellipse", 0.5},
               {MaskShape::Brush, u"Brush", 1.0},         {MaskShape::Object, u"Object (Held)", 1.0},
               {static_cast<MaskShape>(9), u"Object (Held)", 0.5}};
  for (const auto& c : cases) {
    const Mask made(c.shape, 1, 2);
    EXPECT_EQ(made.name, c.name);
    EXPECT_EQ(made.contours[0].width.constant, c.size);
    EXPECT_EQ(made.contours[0].height.constant, c.size);
  }
}

TEST(MaskModelTest, VocabulariesCompareExactly) {
  MaskCombine combine = MaskCombine::Exclude;
  EXPECT_FALSE(ParseMaskCombine("Add", combine));
  EXPECT_EQ(combine, MaskCombine::Exclude);
  EXPECT_TRUE(ParseMaskCombine("add", combine));
  EXPECT_EQ(combine, MaskCombine::Add);
  EXPECT_EQ(MaskShapeName(static_cast<MaskShape>(9)), "");
}

// Mask 1 of two contours, ids 5 and 9, contour 9 holding point 12.
Mask TwoContourMask() {
  Mask mask(MaskShape::Ellipse, 1, 5);
  MaskContour brush;
  brush.id = 9;
  brush.shape = MaskShape::Brush;
  brush.points = {PlacedPoint(12)};
  mask.contours.push_back(brush);
  return mask;
}

TEST(MaskEditingTest, AddContourNumbersAfterEveryId) {
  MaskContour path = *MakeMaskContour(MaskShape::Path, {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}});
  struct Case {
    MaskCombine combine;
    std::size_t contours;
  };
  for (const Case c : {Case{MaskCombine::Add, 3}, Case{MaskCombine::Subtract, 3},
                       Case{MaskCombine::Exclude, 3}, Case{MaskCombine::Replace, 1}}) {
    Mask mask = TwoContourMask();
    std::string message;
    ASSERT_TRUE(mask.AddContour(path, c.combine, &message)) << message;
    ASSERT_EQ(mask.contours.size(), c.contours);
    const MaskContour& added = mask.contours.back();
    EXPECT_EQ(added.id, 13u);
    EXPECT_EQ(added.combine, c.combine);
    EXPECT_EQ(added.points[0].id, 14u);
    EXPECT_EQ(added.points[2].id, 16u);
  }
}

TEST(MaskEditingTest, AddContourRefusalsLeaveTheMask) {
  Mask empty = TwoContourMask();
  empty.contours.clear();
  const MaskContour ellipse = Mask(MaskShape::Ellipse, 1, 2).contours[0];
  for (MaskCombine combine : {MaskCombine::Subtract, MaskCombine::Intersect}) {
    Mask mask = empty;
    std::string message;
    EXPECT_FALSE(mask.AddContour(ellipse, combine, &message));
    EXPECT_EQ(message, "Start with Add or Replace before subtracting or intersecting.");
    EXPECT_TRUE(mask == empty);
  }
  Mask mask = empty;
  EXPECT_TRUE(mask.AddContour(ellipse, MaskCombine::Exclude));

  // A contour the check refuses changes nothing and reports the check's sentence.
  Mask full = TwoContourMask();
  const Mask before = full;
  MaskContour bad = ellipse;
  bad.shape = MaskShape::Path;  // no points
  std::string message;
  EXPECT_FALSE(full.AddContour(bad, MaskCombine::Add, &message));
  EXPECT_EQ(message, "A mask path needs 3 points, a brush needs 1, and a mask permits 4096 points.");
  EXPECT_TRUE(full == before);
}

TEST(MaskEditingTest, MakeMaskContourFromASelection) {
  using Points = std::vector<std::pair<float, float>>;
  const std::optional<MaskContour> box =
      MakeMaskContour(MaskShape::Rectangle, {{0.2f, 0.3f}, {0.5f, 0.5f}, {0.6f, 0.9f}});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->id, 2u);
  EXPECT_NEAR(box->x.constant, 0.4, 1e-6);
  EXPECT_NEAR(box->y.constant, 0.6, 1e-6);
  EXPECT_NEAR(box->width.constant, 0.4, 1e-6);
  EXPECT_NEAR(box->height.constant, 0.6, 1e-6);

  const std::optional<MaskContour> path =
      MakeMaskContour(MaskShape::Path, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}});
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->width.constant, 1.0);
  ASSERT_EQ(path->points.size(), 3u);
  EXPECT_EQ(path->points[0].id, 3u);
  EXPECT_EQ(path->points[2].id, 5u);
  EXPECT_FLOAT_EQ(path->points[1].x.constant, 0.3f);
  EXPECT_EQ(path->points[1].outX.constant, 0);

  const struct {
    const char* what;
    MaskShape shape;
    Points points;
  } refused[] = {
      {"corners sharing an x", MaskShape::Rectangle, {{0.2f, 0.2f}, {0.2f, 0.8f}}},
      {"corners sharing a y", MaskShape::Ellipse, {{0.2f, 0.5f}, {0.8f, 0.5f}}},
      {"one point", MaskShape::Ellipse, {{0.2f, 0.5f}}},
      {"path of two points", MaskShape::Path, {{0.2f, 0.5f}, {0.8f, 0.6f}}},
      {"outside the frame", MaskShape::Rectangle, {{0.2f, 0.5f}, {1.5f, 0.6f}}},
      {"not finite", MaskShape::Rectangle, {{0.2f, 0.5f}, {NAN, 0.6f}}},
      {"brush", MaskShape::Brush, {{0.2f, 0.5f}, {0.8f, 0.6f}}},
      {"1025 points", MaskShape::Path, Points(1025, {0.5f, 0.5f})},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(MakeMaskContour(c.shape, c.points).has_value()) << c.what;
  EXPECT_TRUE(MakeMaskContour(MaskShape::Path, Points(1024, {0.5f, 0.5f})).has_value());
}

Mask TrackedMask() {
  Mask mask(MaskShape::Ellipse, 1, 2);
  MaskContour& contour = mask.contours[0];
  contour.x.SetKeyValue(0, 0.4, Interpolation::Linear);
  contour.scoreWidth = contour.scoreHeight = 1;
  contour.scores = {9};
  MaskTracking tracking;
  tracking.start = 100;
  tracking.end = 400;
  tracking.fingerprint = 77;
  tracking.frames = std::make_shared<const std::vector<MaskTrackFrame>>(std::vector<MaskTrackFrame>{
      {100, 0.1f, 0.2f, 1.0f, {}}, {200, 0.25f, 0.0f, 0.5f, {200}}, {300, 0, 0, 0.0f, {}}});
  contour.tracking = tracking;
  return mask;
}

TEST(MaskEditingTest, TrackingMovesTheContourForTheSourceFrame) {
  const struct {
    std::int64_t tick;
    double x;
    double y;
    std::uint8_t score;
  } cases[] = {{100, 0.6, 0.7, 9}, {250, 0.75, 0.5, 200}};
  for (const auto& c : cases) {
    Mask mask = TrackedMask();
    mask.contours[0].x = Curve(0.5);
    std::string message;
    ASSERT_TRUE(ApplyMaskTracking(mask, c.tick, &message)) << message;
    const MaskContour& contour = mask.contours[0];
    EXPECT_NEAR(contour.x.constant, c.x, 1e-6) << c.tick;
    EXPECT_NEAR(contour.y.constant, c.y, 1e-6) << c.tick;
    EXPECT_TRUE(contour.x.keys.empty());
    EXPECT_EQ(contour.scores[0], c.score);
    EXPECT_FALSE(contour.tracking.has_value());
  }
}

TEST(MaskEditingTest, ALostSubjectLeavesAContourThatCoversNothing) {
  Mask mask = TrackedMask();
  mask.contours[0].combine = MaskCombine::Intersect;
  ASSERT_TRUE(ApplyMaskTracking(mask, 350));
  const MaskContour& contour = mask.contours[0];
  EXPECT_EQ(contour.shape, MaskShape::Object);
  EXPECT_EQ(contour.scores, std::vector<std::uint8_t>{0});
  EXPECT_EQ(contour.model, "rhv-track-gap");
  EXPECT_EQ(contour.width.constant, 1.0);
  EXPECT_EQ(contour.combine, MaskCombine::Intersect);
  std::string message;
  EXPECT_TRUE(mask.Validate(&message)) << message;
}

TEST(MaskEditingTest, TrackingOutsideItsRangeFails) {
  for (std::int64_t tick : {99, 400}) {
    Mask mask = TrackedMask();
    std::string message;
    EXPECT_FALSE(ApplyMaskTracking(mask, tick, &message)) << tick;
    EXPECT_EQ(message,
              "This source frame is outside the tracked mask range. Track the extended clip "
              "range.");
  }
  // Disabled contours keep their tracking and never fail.
  Mask disabled = TrackedMask();
  disabled.contours[0].enabled = false;
  EXPECT_TRUE(ApplyMaskTracking(disabled, 5000));
  EXPECT_TRUE(disabled.contours[0].IsTracked());
}

}  // namespace
}  // namespace rhv::project
