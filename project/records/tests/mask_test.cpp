#include "project/records/mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rhv::project {
namespace {

Curve HoldKeys() {
  Curve curve;
  curve.SetKeyValue(0, 1, Interpolation::Hold);
  curve.SetKeyValue(100, 0, Interpolation::Hold);
  return curve;
}

MaskPoint Point(std::uint64_t id) {
  MaskPoint point;
  point.id = id;
  return point;
}

// An ellipse, a path, and a tracked object contour: every part the check looks at.
Mask ValidMask() {
  Mask mask;
  mask.id = 1;
  mask.optionCurves[u"Invert"] = HoldKeys();
  MaskContour ellipse;
  ellipse.id = 10;
  ellipse.optionCurves[u"Combine"] = HoldKeys();
  MaskContour path;
  path.id = 11;
  path.shape = MaskShape::Path;
  path.points = {Point(1), Point(2), Point(3)};
  MaskContour object;
  object.id = 12;
  object.shape = MaskShape::Object;
  object.scoreWidth = 2;
  object.scoreHeight = 3;
  object.scores.assign(6, 200);
  object.model = "segmenter-1";
  MaskTracking tracking;
  tracking.start = 0;
  tracking.end = 100;
  tracking.frames = std::make_shared<const std::vector<MaskTrackFrame>>(std::vector<MaskTrackFrame>{
      {0, 0.5f, 0.5f, 1.0f, {}}, {50, 0.6f, 0.5f, 0.0f, {1, 2, 3, 4, 5, 6}}});
  object.tracking = tracking;
  mask.contours = {ellipse, path, object};
  return mask;
}

using MaskChange = std::function<void(Mask&)>;

void SetFrames(Mask& mask, std::vector<MaskTrackFrame> frames) {
  mask.contours[2].tracking->frames =
      std::make_shared<const std::vector<MaskTrackFrame>>(std::move(frames));
}

TEST(MaskValidateTest, ValidMaskPasses) {
  std::string message;
  EXPECT_TRUE(ValidMask().Validate(&message)) << message;
  EXPECT_TRUE(ValidMask().Validate());
}

TEST(MaskValidateTest, EachFaultGivesItsSentence) {
  const std::string header = "A mask needs an id, a name, and 1-64 contours.";
  const std::string edge = "The mask edge mode is invalid.";
  const std::string contourId = "A mask contour has an invalid or duplicate id or type.";
  const std::string contourCurve = "A mask contour curve is invalid or exceeds 65536 keys.";
  const std::string points =
      "A mask path needs 3 points, a brush needs 1, and a mask permits 4096 points.";
  const std::string pointIds = "Mask point ids must be nonzero and unique.";
  const std::string object = "An object mask needs a bounded score image and model identity.";
  const std::string range = "The tracked mask range is invalid.";
  const std::string frames = "Tracked mask frames exceed their bounds or are invalid.";
  struct Case {
    const char* what;
    MaskChange change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"id 0", [](Mask& m) { m.id = 0; }, header},
      {"empty name", [](Mask& m) { m.name.clear(); }, header},
      {"name of 257 units", [](Mask& m) { m.name.assign(257, u'x'); }, header},
      {"no contours", [](Mask& m) { m.contours.clear(); }, header},
      {"65 contours",
       [](Mask& m) {
         m.contours.resize(65);
         for (std::size_t i = 0; i < 65; ++i)
           m.contours[i].id = 100 + i;
       },
       header},
      {"falloff 4", [](Mask& m) { m.falloff = 4; }, edge},
      {"falloff -1", [](Mask& m) { m.falloff = -1; }, edge},
      {"direction 3", [](Mask& m) { m.direction = 3; }, edge},
      {"feather not finite", [](Mask& m) { m.feather = Curve(std::nan("")); },
       "The mask edge curve is invalid."},
      {"mask option with a linear key",
       [](Mask& m) { m.optionCurves[u"Enabled"].SetKeyValue(0, 1, Interpolation::Linear); },
       "Mask option animation requires valid Hold keys."},
      {"unknown mask option", [](Mask& m) { m.optionCurves[u"Combine"] = HoldKeys(); },
       "Mask option animation requires valid Hold keys."},
      {"contour option with a bezier key",
       [](Mask& m) {
         m.contours[0].optionCurves[u"Enabled"].SetKeyValue(5, 1, Interpolation::Bezier);
       },
       "Shape option animation requires valid Hold keys."},
      {"contour id 0", [](Mask& m) { m.contours[1].id = 0; }, contourId},
      {"duplicate contour id", [](Mask& m) { m.contours[1].id = 10; }, contourId},
      {"shape 5", [](Mask& m) { m.contours[0].shape = static_cast<MaskShape>(5); }, contourId},
      {"combine -1", [](Mask& m) { m.contours[0].combine = static_cast<MaskCombine>(-1); },
       contourId},
      {"contour curve not finite", [](Mask& m) { m.contours[0].blur = Curve(INFINITY); },
       contourCurve},
      {"65537 keys in the mask",
       [](Mask& m) {
         std::vector<CurveKey> keys(65537);
         for (std::size_t i = 0; i < keys.size(); ++i)
           keys[i].time = static_cast<std::int64_t>(i);
         m.contours[0].x = Curve(0, CowArray<CurveKey>(std::move(keys)));
       },
       contourCurve},
      {"path with 2 points", [](Mask& m) { m.contours[1].points.pop_back(); }, points},
      {"brush without points",
       [](Mask& m) {
         m.contours[1].shape = MaskShape::Brush;
         m.contours[1].points.clear();
       },
       points},
      {"4097 points",
       [](Mask& m) {
         m.contours[1].points.clear();
         for (std::uint64_t id = 1; id <= 4097; ++id)
           m.contours[1].points.push_back(Point(id));
       },
       points},
      {"point id 0", [](Mask& m) { m.contours[1].points[2].id = 0; }, pointIds},
      {"duplicate point id", [](Mask& m) { m.contours[1].points[2].id = 1; }, pointIds},
      {"point curve not finite", [](Mask& m) { m.contours[1].points[0].outX = Curve(NAN); },
       "A mask point curve is invalid or exceeds 65536 keys."},
      {"object without a model", [](Mask& m) { m.contours[2].model.clear(); }, object},
      {"object without scores",
       [](Mask& m) {
         m.contours[2].scores.clear();
         m.contours[2].scoreWidth = m.contours[2].scoreHeight = 0;
       },
       object},
      {"score bytes short", [](Mask& m) { m.contours[2].scores.pop_back(); }, object},
      {"score width 1025",
       [](Mask& m) {
         m.contours[2].scoreWidth = 1025;
         m.contours[2].scores.assign(1025 * 3, 0);
       },
       object},
      {"two full images pass one megapixel",
       [](Mask& m) {
         MaskContour big = m.contours[2];
         big.scoreWidth = big.scoreHeight = 1024;
         big.scores.assign(1024 * 1024, 1);
         big.tracking.reset();
         m.contours.push_back(big);
         m.contours.back().id = 13;
       },
       "A mask exceeds the one-megapixel score limit."},
      {"tracking without frames", [](Mask& m) { m.contours[2].tracking->frames = nullptr; }, range},
      {"tracking with an empty frame list", [](Mask& m) { SetFrames(m, {}); }, range},
      {"start not below end", [](Mask& m) { m.contours[2].tracking->end = 0; }, range},
      {"frame at the end",
       [](Mask& m) {
         SetFrames(m, {{100, 0, 0, 1, {}}});
       },
       frames},
      {"frame before the start",
       [](Mask& m) {
         SetFrames(m, {{-1, 0, 0, 1, {}}});
       },
       frames},
      {"frames out of order",
       [](Mask& m) {
         SetFrames(m, {{5, 0, 0, 1, {}}, {5, 0, 0, 1, {}}});
       },
       frames},
      {"position not finite",
       [](Mask& m) {
         SetFrames(m, {{0, NAN, 0, 1, {}}});
       },
       frames},
      {"confidence above 1",
       [](Mask& m) {
         SetFrames(m, {{0, 0, 0, 1.5f, {}}});
       },
       frames},
      {"confidence not a number",
       [](Mask& m) {
         SetFrames(m, {{0, 0, 0, NAN, {}}});
       },
       frames},
      {"frame scores of the wrong size",
       [](Mask& m) {
         SetFrames(m, {{0, 0, 0, 1, {1, 2}}});
       },
       frames},
      {"8193 frames",
       [](Mask& m) {
         std::vector<MaskTrackFrame> many(8193);
         for (std::size_t i = 0; i < many.size(); ++i)
           many[i].time = static_cast<std::int64_t>(i);
         m.contours[2].tracking->end = 10000;
         SetFrames(m, std::move(many));
       },
       frames},
  };
  for (const Case& c : cases) {
    Mask mask = ValidMask();
    c.change(mask);
    std::string message;
    EXPECT_FALSE(mask.Validate(&message)) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST(MaskValidateTest, LimitsThemselvesAreAccepted) {
  const std::vector<std::pair<const char*, MaskChange>> cases = {
      {"name of 256 units", [](Mask& m) { m.name.assign(256, u'x'); }},
      {"falloff 3 and direction 2",
       [](Mask& m) {
         m.falloff = 3;
         m.direction = 2;
       }},
      {"4096 points",
       [](Mask& m) {
         m.contours[1].points.clear();
         for (std::uint64_t id = 1; id <= 4096; ++id)
           m.contours[1].points.push_back(Point(id));
       }},
      {"one full score image",
       [](Mask& m) {
         m.contours[2].scoreWidth = m.contours[2].scoreHeight = 1024;
         m.contours[2].scores.assign(1024 * 1024, 1);
         m.contours[2].tracking.reset();
       }},
  };
  for (const auto& [what, change] : cases) {
    Mask mask = ValidMask();
    change(mask);
    std::string message;
    EXPECT_TRUE(mask.Validate(&message)) << what << ": " << message;
  }
}

}  // namespace
}  // namespace rhv::project
