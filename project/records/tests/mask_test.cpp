#include "project/records/mask.h"
#include "project/records/tests/mask_point_with_id.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rhv::project {
namespace {

using testing::MaskPointWithId;

Curve HoldKeys() {
  Curve curve;
  curve.SetKeyValue(0, 1, Interpolation::Hold);
  curve.SetKeyValue(100, 0, Interpolation::Hold);
  return curve;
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
  path.points = {MaskPointWithId(21), MaskPointWithId(22), MaskPointWithId(23)};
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
      {"opacity beyond the bound", [](Mask& m) { m.opacity = Curve(1000001); },
       "The mask edge curve is invalid."},
      {"edge key not finite",
       [](Mask& m) { m.threshold.SetKeyValue(0, INFINITY, Interpolation::Linear); },
       "The mask edge curve is invalid."},
      {"edge key handle beyond the bound",
       [](Mask& m) {
         CurveKey key;
         key.outHandleY = 2e6;
         m.expand.SetKey(key);
       },
       "The mask edge curve is invalid."},
      {"Falloff option of 2.5", [](Mask& m) { m.optionCurves[u"Falloff"] = Curve(2.5); },
       "Mask option animation requires valid Hold keys."},
      {"Falloff option key at 4",
       [](Mask& m) { m.optionCurves[u"Falloff"].SetKeyValue(0, 4, Interpolation::Hold); },
       "Mask option animation requires valid Hold keys."},
      {"Direction option of 3", [](Mask& m) { m.optionCurves[u"Direction"] = Curve(3); },
       "Mask option animation requires valid Hold keys."},
      {"Invert on a contour", [](Mask& m) { m.contours[1].optionCurves[u"Invert"] = Curve(0); },
       "Shape option animation requires valid Hold keys."},
      {"Combine option of 5", [](Mask& m) { m.contours[0].optionCurves[u"Combine"] = Curve(5); },
       "Shape option animation requires valid Hold keys."},
      {"contour id equal to the mask id", [](Mask& m) { m.contours[0].id = 1; }, contourId},
      {"contour id equal to an earlier point id",
       [](Mask& m) {
         m.contours.push_back(m.contours[0]);
         m.contours.back().optionCurves.clear();
         m.contours.back().id = 22;
       },
       contourId},
      {"point id equal to the mask id", [](Mask& m) { m.contours[1].points[0].id = 1; }, pointIds},
      {"point id equal to a contour id", [](Mask& m) { m.contours[1].points[0].id = 10; },
       pointIds},
      {"confidence of 1.01", [](Mask& m) { SetFrames(m, {{0, 0, 0, 1.01f, {}}}); }, frames},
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
           m.contours[1].points.push_back(MaskPointWithId(100000 + id));
       },
       points},
      {"point id 0", [](Mask& m) { m.contours[1].points[2].id = 0; }, pointIds},
      {"duplicate point id", [](Mask& m) { m.contours[1].points[2].id = 21; }, pointIds},
      {"point curve not finite", [](Mask& m) { m.contours[1].points[0].outX = Curve(NAN); },
       "A mask point curve is invalid or exceeds 65536 keys."},
      {"model of 257 bytes", [](Mask& m) { m.contours[2].model.assign(257, 'm'); }, object},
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
           m.contours[1].points.push_back(MaskPointWithId(100000 + id));
       }},
      {"opacity at the bound", [](Mask& m) { m.opacity = Curve(1000000); }},
      {"tracking without frames", [](Mask& m) { m.contours[2].tracking->frames = nullptr; }},
      {"object without a model", [](Mask& m) { m.contours[2].model.clear(); }},
      {"64 contours",
       [](Mask& m) {
         while (m.contours.size() < 64) {
           m.contours.push_back(m.contours[0]);
           m.contours.back().optionCurves.clear();
           m.contours.back().id = 1000 + m.contours.size();
         }
       }},
      {"two paths of 2048 points each",
       [](Mask& m) {
         m.contours[1].points.clear();
         MaskContour second = m.contours[1];
         second.id = 20;
         for (std::uint64_t id = 1; id <= 2048; ++id) {
           m.contours[1].points.push_back(MaskPointWithId(10000 + id));
           second.points.push_back(MaskPointWithId(20000 + id));
         }
         m.contours.push_back(second);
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

// Keys of one curve each, from tick 0 on.
Curve KeyedCurve(std::size_t count, Interpolation interpolation = Interpolation::Linear) {
  std::vector<CurveKey> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    keys[i].time = static_cast<std::int64_t>(i);
    keys[i].interpolation = interpolation;
  }
  return Curve(0, CowArray<CurveKey>(std::move(keys)));
}

TEST(MaskValidateTest, OneKeyBudgetCoversTheWholeMask) {
  // 65536 keys spread over the edge, contour and point curves pass.
  Mask mask = ValidMask();
  mask.optionCurves.clear();
  mask.contours[0].optionCurves.clear();
  mask.feather = KeyedCurve(20000);
  mask.contours[0].x = KeyedCurve(20000);
  mask.contours[1].points[0].outY = KeyedCurve(25536);
  std::string message;
  EXPECT_TRUE(mask.Validate(&message)) << message;

  // The key that goes over belongs to the rule whose curve pushed the count past the budget.
  Mask point = mask;
  point.contours[1].points[0].outY = KeyedCurve(25537);
  EXPECT_FALSE(point.Validate(&message));
  EXPECT_EQ(message, "A mask point curve is invalid or exceeds 65536 keys.");

  Mask option = mask;
  option.contours[1].points[0].outY = Curve();
  option.contours[0].optionCurves[u"Enabled"] = KeyedCurve(45537, Interpolation::Hold);
  EXPECT_FALSE(option.Validate(&message));
  EXPECT_EQ(message, "Shape option animation requires valid Hold keys.");
}

TEST(MaskValidateTest, ANewPathMaskNeedsItsPoints) {
  const Mask path(MaskShape::Path, 7, 8);
  std::string message;
  EXPECT_FALSE(path.Validate(&message));
  EXPECT_EQ(message, "A mask path needs 3 points, a brush needs 1, and a mask permits 4096 points.");
  EXPECT_TRUE(Mask(MaskShape::Ellipse, 7, 8).Validate(&message)) << message;
}

}  // namespace
}  // namespace rhv::project
