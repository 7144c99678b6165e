#include "project/file/motion_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "project/file/testing/file_checks.h"
#include "project/file/values/curve_encoding.h"

namespace rhv::project {
namespace {

using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

constexpr const char* kCurve = R"({"constant": 0})";

// A motion object with the seven required curves and the given further members.
std::string MotionText(const std::string& extra) {
  std::string text = "{";
  for (const char* key :
       {"positionX", "positionY", "scale", "scaleWidth", "rotation", "anchorX", "anchorY"}) {
    text += "\"" + std::string(key) + "\": " + kCurve + ", ";
  }
  return text + extra + "}";
}

Motion BusyMotion() {
  Motion motion;
  motion.scaleMode = ScaleMode::AspectFill;
  motion.scaleFilter = ScaleFilter::Sharp;
  motion.background = crl::Color{0.5f, 0.25f, 1.0f, 0.75f};
  motion.positionX.SetKeyValue(0, 960, Interpolation::Linear);
  motion.positionX.SetKeyValue(100, 100, Interpolation::Bezier);
  motion.positionY.SetKeyValue(0, 540, Interpolation::Linear);
  motion.positionY.SetKeyValue(100, 40, Interpolation::Bezier);
  motion.positionSpatial = {{0, SpatialInterpolation::Bezier, 1, 2, 3, 4},
                            {100, SpatialInterpolation::ContinuousBezier, -1, 0.5, 0, 0}};
  motion.positionSpatialAspect = 0.9;
  motion.scale = Curve(150);
  motion.scaleWidth = Curve(80);
  motion.uniformScale = false;
  motion.rotation = Curve(-30);
  motion.anchorX = Curve(10);
  motion.anchorY = Curve(20);
  motion.uv.enabled = true;
  motion.uv.wrap = EdgeMode::Transparent;
  motion.uv.velocityU = Curve(5);
  motion.uv.tileV = Curve(3);
  return motion;
}

TEST(MotionEncoding, RoundTripsDefaultAndBusyMotions) {
  ExpectRoundTrip(Motion(), WriteMotion, ReadMotion);
  ExpectRoundTrip(BusyMotion(), WriteMotion, ReadMotion);
  Motion back;
  ASSERT_TRUE(ReadMotion(ParseJson(WriteMotion(BusyMotion()).Dump()), &back));
  EXPECT_EQ(back, BusyMotion());
}

TEST(MotionEncoding, DefaultMotionWritesOnlyWhatIsSet) {
  const crl::platform::Json object = WriteMotion(Motion());
  for (const char* absent : {"positionSpatial", "positionSpatialAspect", "scaleMode", "scaleFilter",
                             "background", "uv"}) {
    EXPECT_FALSE(object.Contains(absent)) << absent;
  }
  EXPECT_EQ(object.Size(), 8u);
  EXPECT_TRUE(object.Member("uniformScale").BoolOr(false));
}

TEST(MotionEncoding, ReadsDefaultsAndLenientNames) {
  Motion motion;
  ASSERT_TRUE(ReadMotion(
      ParseJson(MotionText(R"("scaleMode": "none", "scaleFilter": "Sharp", "background": 4)")),
      &motion));
  EXPECT_TRUE(motion.uniformScale);
  EXPECT_EQ(motion.positionSpatialAspect, 1.0);
  EXPECT_EQ(motion.scaleMode, ScaleMode::None);
  EXPECT_EQ(motion.scaleFilter, ScaleFilter::Auto);
  EXPECT_EQ(motion.background, (crl::Color{0, 0, 0, 0}));
  EXPECT_EQ(motion.scale, Curve(0.0));
  ASSERT_TRUE(ReadMotion(ParseJson(MotionText(R"("scaleMode": "aspectFit",
      "background": {"r": 1, "a": 0}, "uv": {}, "uniformScale": 0)")),
                         &motion));
  EXPECT_EQ(motion.scaleMode, ScaleMode::AspectFit);
  EXPECT_FALSE(motion.uniformScale);
  EXPECT_TRUE(motion.uv.IsIdentity());
  // A background with no alpha is not written, and reads back as transparent black.
  EXPECT_FALSE(WriteMotion(motion).Contains("background"));
}

TEST(MotionEncoding, RefusesInOrder) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a motion object."},
      {MotionText(R"("positionSpatialAspect": 0)"),
       "Motion spatial coordinate aspect must be positive and finite."},
      {R"({"positionSpatialAspect": -1})",
       "Motion spatial coordinate aspect must be positive and finite."},
      {R"({"positionX": {}, "positionY": {}, "scale": {}, "scaleWidth": {}, "rotation": {},
           "anchorX": {}})",
       "Expected a curve object."},
      {MotionText(R"("positionSpatial": {})"), "Motion positionSpatial must be an array."},
      {MotionText(R"("positionSpatial": [3])"), "A spatial Position key is not an object."},
      {MotionText(R"("positionSpatial": [{"interpolation": "Bezier"}])"),
       "A spatial Position key has an unknown interpolation."},
      {MotionText(R"("positionSpatial": [{"outTangentY": "<inf>"}])"),
       "A spatial Position tangent is not finite."},
      {MotionText(R"("positionSpatial": [{"time": 5}, {"time": 5}])"),
       "Spatial Position keys must have unique increasing times."},
      {MotionText(R"("positionSpatial": [{"time": 5}, {"time": 4}])"),
       "Spatial Position keys must have unique increasing times."},
      {MotionText(R"("uv": [])"), "Expected a UV transform object."},
      {MotionText(R"("uv": {"tileU": 1})"), "Expected a curve object."},
  };
  for (const Case& c : cases) {
    Motion out = BusyMotion();
    EXPECT_EQ(RefusalOf(c.text, ReadMotion, out), c.message) << c.text;
    EXPECT_EQ(out, BusyMotion()) << c.text;
  }
}

TEST(UvTransformEncoding, WritesAllMembersAndReadsOnlyPresentCurves) {
  const std::string identity = WriteUvTransform(UvTransform()).Dump();
  EXPECT_EQ(ParseJson(identity).Size(), 9u);
  EXPECT_EQ(ParseJson(identity).Member("wrap").StringOr(""), "repeat");
  UvTransform uv;
  ASSERT_TRUE(ReadUvTransform(ParseJson(R"({"enabled": true, "wrap": "Mirror",
      "velocityU": {"constant": 12}})"),
                              &uv));
  EXPECT_TRUE(uv.enabled);
  EXPECT_EQ(uv.wrap, EdgeMode::Repeat);
  EXPECT_EQ(uv.velocityU, Curve(12));
  EXPECT_EQ(uv.tileU, Curve(1));
  ASSERT_TRUE(ReadUvTransform(ParseJson(R"({"wrap": "edge"})"), &uv));
  EXPECT_EQ(uv.wrap, EdgeMode::Edge);
  EXPECT_FALSE(ReadUvTransform(ParseJson("{}"), nullptr));
  ExpectRoundTrip(BusyMotion().uv, WriteUvTransform, ReadUvTransform);
}

TEST(MotionNames, FallBackOutsideTheirTables) {
  EXPECT_EQ(ScaleModeName(ScaleMode::None), "none");
  EXPECT_EQ(ScaleModeName(ScaleMode::AspectFill), "aspectFill");
  EXPECT_EQ(ScaleModeName(static_cast<ScaleMode>(9)), "none");
  EXPECT_EQ(ScaleFilterName(ScaleFilter::Sharp), "sharp");
  EXPECT_EQ(ScaleFilterName(static_cast<ScaleFilter>(5)), "auto");
}

}  // namespace
}  // namespace rhv::project
