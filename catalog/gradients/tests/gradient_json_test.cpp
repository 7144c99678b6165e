#include "catalog/gradients/gradient_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "catalog/gradients/ready_made_gradients.h"

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;
using crl::platform::Json;

Json Parse(const std::string& text) {
  Json value;
  std::string error;
  EXPECT_TRUE(Json::Parse(text, &value, &error)) << error << " in " << text;
  return value;
}

std::string ColorStopText(std::uint64_t id, const std::string& extra = "") {
  return "{\"id\":" + std::to_string(id) +
         ",\"offset\":{\"constant\":10},\"red\":{\"constant\":0.25},\"green\":{},\"blue\":{},"
         "\"midpoint\":{\"constant\":50}" +
         extra + "}";
}

std::string OpacityStopText(std::uint64_t id, const std::string& extra = "") {
  return "{\"id\":" + std::to_string(id) +
         ",\"offset\":{\"constant\":90},\"alpha\":{\"constant\":75},\"midpoint\":{}" + extra + "}";
}

std::string Stops(std::uint64_t firstId, int count, bool color) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    const std::uint64_t id = firstId + static_cast<std::uint64_t>(i);
    text += color ? ColorStopText(id) : OpacityStopText(id);
  }
  return text + "]";
}

// A gradient object with the given members after the geometry curves.
std::string GradientText(const std::string& members, const std::string& colorStops = "[]",
                         const std::string& opacityStops = "[]") {
  std::string text =
      "{\"angle\":{\"constant\":30},\"centerX\":{\"constant\":50},\"centerY\":{\"constant\":40},"
      "\"scale\":{\"constant\":100},\"aspect\":{\"constant\":100}";
  if (!colorStops.empty()) text += ",\"colorStops\":" + colorStops;
  if (!opacityStops.empty()) text += ",\"opacityStops\":" + opacityStops;
  if (!members.empty()) text += "," + members;
  return text + "}";
}

struct ReadResult {
  bool ok = false;
  std::string message;
  Gradient gradient;
};

ReadResult Read(const std::string& text) {
  ReadResult result;
  result.ok = ReadGradient(Parse(text), &result.gradient, &result.message);
  return result;
}

TEST(ReadGradient, ReadsSettingsCurvesAndStops) {
  const ReadResult r = Read(GradientText(
      "\"shape\":\"reflected\",\"repeat\":\"mirror\",\"space\":\"srgb\",\"reverse\":true,"
      "\"dither\":false",
      "[" + ColorStopText(5, ",\"interpolation\":\"hold\"") + "," +
          ColorStopText(2, ",\"interpolation\":\"smooth\"") + "]",
      "[" + OpacityStopText(9) + "]"));
  ASSERT_TRUE(r.ok) << r.message;
  const Gradient& g = r.gradient;
  EXPECT_EQ(g.shape, GradientShape::Reflected);
  EXPECT_EQ(g.repeat, GradientRepeat::Mirror);
  EXPECT_EQ(g.space, GradientColorSpace::Srgb);
  EXPECT_TRUE(g.reverse);
  EXPECT_FALSE(g.dither);
  EXPECT_EQ(g.angle.constant, 30);
  EXPECT_EQ(g.centerY.constant, 40);
  EXPECT_EQ(g.StopIds(), (std::vector<std::uint64_t>{5, 2, 9}));
  EXPECT_EQ(g.colorStops[0].interpolation, GradientStopInterpolation::Hold);
  EXPECT_EQ(g.colorStops[1].interpolation, GradientStopInterpolation::Smooth);
  EXPECT_EQ(g.colorStops[0].offset.constant, 10);
  EXPECT_EQ(g.colorStops[0].red.constant, 0.25);
  EXPECT_EQ(g.colorStops[0].green.constant, 0);
  EXPECT_EQ(g.opacityStops[0].alpha.constant, 75);
  EXPECT_EQ(g.opacityStops[0].interpolation, GradientStopInterpolation::Linear);
}

TEST(ReadGradient, NamesMapExactlyAndUnknownNamesKeepTheDefaults) {
  struct Case {
    std::string members;
    GradientShape shape;
    GradientRepeat repeat;
    GradientColorSpace space;
  };
  const Case cases[] = {
      {"", GradientShape::Linear, GradientRepeat::Clamp, GradientColorSpace::Oklab},
      {"\"shape\":\"radial\",\"repeat\":\"repeat\",\"space\":\"linear\"", GradientShape::Radial,
       GradientRepeat::Repeat, GradientColorSpace::Linear},
      {"\"shape\":\"angular\",\"space\":\"oklab\"", GradientShape::Angular, GradientRepeat::Clamp,
       GradientColorSpace::Oklab},
      {"\"shape\":\"diamond\",\"repeat\":\"clamp\"", GradientShape::Diamond, GradientRepeat::Clamp,
       GradientColorSpace::Oklab},
      {"\"shape\":\"linear\"", GradientShape::Linear, GradientRepeat::Clamp,
       GradientColorSpace::Oklab},
      {"\"shape\":\"conic\",\"repeat\":\"Mirror\",\"space\":\"sRGB\"", GradientShape::Linear,
       GradientRepeat::Clamp, GradientColorSpace::Oklab},
      {"\"shape\":3,\"repeat\":1,\"space\":0", GradientShape::Linear, GradientRepeat::Clamp,
       GradientColorSpace::Oklab},
  };
  for (const Case& c : cases) {
    const ReadResult r = Read(GradientText(c.members));
    ASSERT_TRUE(r.ok) << c.members << ": " << r.message;
    EXPECT_EQ(r.gradient.shape, c.shape) << c.members;
    EXPECT_EQ(r.gradient.repeat, c.repeat) << c.members;
    EXPECT_EQ(r.gradient.space, c.space) << c.members;
    EXPECT_FALSE(r.gradient.reverse) << c.members;
    EXPECT_TRUE(r.gradient.dither) << c.members;
  }
  const ReadResult ease =
      Read(GradientText("", "[" + ColorStopText(1, ",\"interpolation\":\"ease\"") + "]"));
  ASSERT_TRUE(ease.ok);
  EXPECT_EQ(ease.gradient.colorStops[0].interpolation, GradientStopInterpolation::Linear);
}

TEST(ReadGradient, RefusalsCarryTheirSentence) {
  const std::string kGeometry = "A gradient has an invalid geometry curve.";
  const std::string kArrays = "Gradient stops must be arrays.";
  const std::string kColor = "A gradient color stop is invalid.";
  const std::string kOpacity = "A gradient opacity stop is invalid.";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string curves =
      "\"angle\":{},\"centerX\":{},\"centerY\":{},\"scale\":{},\"aspect\":{}";
  const Case cases[] = {
      {"[]", "Expected a gradient object."},
      {"null", "Expected a gradient object."},
      {"\"gradient\"", "Expected a gradient object."},
      {"{\"angle\":{},\"centerY\":{},\"scale\":{},\"aspect\":{},\"colorStops\":[],"
       "\"opacityStops\":[]}",
       kGeometry},
      {"{\"angle\":{},\"centerX\":50,\"centerY\":{},\"scale\":{},\"aspect\":{}}", kGeometry},
      {"{\"angle\":{\"keys\":{}},\"centerX\":{},\"centerY\":{},\"scale\":{},\"aspect\":{}}",
       kGeometry},
      {"{\"angle\":{\"keys\":[1]},\"centerX\":{},\"centerY\":{},\"scale\":{},\"aspect\":{}}",
       kGeometry},
      {"{\"angle\":{\"keys\":[{\"interpolation\":\"Linear\"}]},\"centerX\":{},\"centerY\":{},"
       "\"scale\":{},\"aspect\":{}}",
       kGeometry},
      {"{" + curves + ",\"colorStops\":[]}", kArrays},
      {"{" + curves + ",\"opacityStops\":[]}", kArrays},
      {"{" + curves + ",\"colorStops\":{},\"opacityStops\":[]}", kArrays},
      {GradientText("", "[1]"), kColor},
      {GradientText("", "[{\"offset\":{},\"red\":{},\"green\":{},\"blue\":{},\"midpoint\":{}}]"),
       kColor},
      {GradientText("", "[" + ColorStopText(0) + "]"), kColor},
      {GradientText("", "[{\"id\":1,\"offset\":{},\"red\":{},\"green\":{},\"blue\":{}}]"), kColor},
      {GradientText("",
                    "[{\"id\":1,\"offset\":{},\"red\":0.5,\"green\":{},\"blue\":{},"
                    "\"midpoint\":{}}]"),
       kColor},
      {GradientText("", "[" + ColorStopText(1, ",\"alpha\":{}") + "," + ColorStopText(0) + "]"),
       kColor},
      {GradientText("", "[]", "[" + OpacityStopText(0) + "]"), kOpacity},
      {GradientText("", "[]", "[{\"id\":1,\"offset\":{},\"midpoint\":{}}]"), kOpacity},
      {GradientText("", "[]", "[null]"), kOpacity},
      // Each check comes in its order: a bad stop before a repeated id, a repeated id before the
      // count.
      {GradientText("", Stops(1, 17, true), "[" + OpacityStopText(0) + "]"), kOpacity},
      {GradientText("", Stops(1, 2, true), Stops(2, 1, false)), "A gradient repeats a stop id."},
      {GradientText("", Stops(1, 2, true) + "",
                    "[" + OpacityStopText(7) + "," + OpacityStopText(7) + "]"),
       "A gradient repeats a stop id."},
      {GradientText("", Stops(1, 17, true), Stops(17, 1, false)), "A gradient repeats a stop id."},
      {GradientText("", Stops(1, 17, true)), "A gradient carries too many stops."},
      {GradientText("", "[]", Stops(1, 17, false)), "A gradient carries too many stops."},
  };
  for (const Case& c : cases) {
    Gradient out = MakeBlackToWhiteGradient();
    std::string message = "untouched";
    EXPECT_FALSE(ReadGradient(Parse(c.text), &out, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    // A refused read leaves the caller's gradient as it was.
    EXPECT_EQ(out.space, GradientColorSpace::Srgb) << c.text;
    EXPECT_EQ(out.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4})) << c.text;
    // The message is optional.
    EXPECT_FALSE(ReadGradient(Parse(c.text), &out)) << c.text;
  }
  std::string message;
  EXPECT_FALSE(ReadGradient(Parse(GradientText("")), nullptr, &message));
  EXPECT_EQ(message, "Expected a gradient object.");
}

TEST(ReadGradient, SixteenStopsInEachListAreAccepted) {
  const ReadResult r = Read(GradientText("", Stops(1, 16, true), Stops(17, 16, false)));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.gradient.colorStops.size(), 16u);
  EXPECT_EQ(r.gradient.opacityStops.size(), 16u);
  const ReadResult empty = Read(GradientText(""));
  ASSERT_TRUE(empty.ok);
  EXPECT_TRUE(empty.gradient.colorStops.empty());
}

TEST(ReadGradient, IdsAreIntegersKeptAsUnsignedBits) {
  const ReadResult r = Read(GradientText(
      "", "[{\"id\":2.4,\"offset\":{},\"red\":{},\"green\":{},\"blue\":{},\"midpoint\":{}}]",
      "[{\"id\":-1,\"offset\":{},\"alpha\":{},\"midpoint\":{}}]"));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.gradient.StopIds(),
            (std::vector<std::uint64_t>{2, std::numeric_limits<std::uint64_t>::max()}));
  // Above the signed range the integer reading gives its default, 0, which no stop may carry.
  EXPECT_FALSE(Read(GradientText("", "[" + ColorStopText(9223372036854775808ull) + "]")).ok);
}

TEST(ReadGradient, CurvesReadConstantsAndSortedUniqueKeys) {
  const ReadResult r = Read(
      "{\"angle\":{\"constant\":7,\"keys\":[{\"time\":50,\"value\":2},"
      "{\"time\":10,\"value\":1,\"interpolation\":\"bezier\",\"outHandleX\":0.5},"
      "{\"time\":50,\"value\":3,\"interpolation\":\"hold\"},{\"time\":-5,\"interpolation\":4}]},"
      "\"centerX\":{\"keys\":null},\"centerY\":{\"constant\":\"x\"},\"scale\":{\"constant\":true},"
      "\"aspect\":{\"constant\":-2.5},\"colorStops\":[],\"opacityStops\":[]}");
  ASSERT_TRUE(r.ok) << r.message;
  const Curve& angle = r.gradient.angle;
  EXPECT_EQ(angle.constant, 7);
  ASSERT_EQ(angle.keys.size(), 3u);
  EXPECT_EQ(angle.keys[0], (CurveKey{-5, 0, Interpolation::Linear, 0.33, 0, 0.33, 0}));
  EXPECT_EQ(angle.keys[1], (CurveKey{10, 1, Interpolation::Bezier, 0.5, 0, 0.33, 0}));
  // The later of two keys at one time replaces the earlier one whole.
  EXPECT_EQ(angle.keys[2], (CurveKey{50, 3, Interpolation::Hold, 0.33, 0, 0.33, 0}));
  EXPECT_EQ(r.gradient.centerX, Curve(0));
  EXPECT_EQ(r.gradient.centerY, Curve(0));
  EXPECT_EQ(r.gradient.scale, Curve(1));
  EXPECT_EQ(r.gradient.aspect, Curve(-2.5));
}

TEST(ReadGradient, NumbersThatAreNotFiniteAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* member;
    Json curve;
  };
  const Case cases[] = {
      {"constant", Json::MakeObject().Set("constant", inf)},
      {"constant", Json::MakeObject().Set("constant", nan)},
      {"value", Json::MakeObject().Set(
                    "keys", Json::MakeArray().Append(Json::MakeObject().Set("value", -inf)))},
      {"outHandleX", Json::MakeObject().Set("keys", Json::MakeArray().Append(Json::MakeObject().Set(
                                                        "outHandleX", nan)))},
      {"inHandleY", Json::MakeObject().Set("keys", Json::MakeArray().Append(
                                                       Json::MakeObject().Set("inHandleY", inf)))},
  };
  for (const Case& c : cases) {
    Json gradient = Parse(GradientText(""));
    gradient.Set("scale", c.curve);
    Gradient out;
    std::string message;
    EXPECT_FALSE(ReadGradient(gradient, &out, &message)) << c.member;
    EXPECT_EQ(message, "A gradient has an invalid geometry curve.") << c.member;
  }
}

TEST(WriteGradient, ReadsBackToTheSameBytes) {
  Gradient busy = MakeFadeGradient(0.2, 0.4, 0.6);
  busy.shape = GradientShape::Diamond;
  busy.repeat = GradientRepeat::Mirror;
  busy.space = GradientColorSpace::Srgb;
  busy.reverse = true;
  busy.dither = false;
  busy.angle.SetKeyValue(0, 10, Interpolation::Linear);
  busy.angle.SetKeyValue(50, 90, Interpolation::Hold);
  busy.colorStops.front().interpolation = GradientStopInterpolation::Hold;
  busy.opacityStops.back().interpolation = GradientStopInterpolation::Smooth;
  for (const Gradient& gradient : {Gradient(), MakeBlackToWhiteGradient(), busy}) {
    const std::string bytes = WriteGradient(gradient).Dump();
    Gradient back;
    std::string message;
    ASSERT_TRUE(ReadGradient(Parse(bytes), &back, &message)) << message << " in " << bytes;
    EXPECT_EQ(WriteGradient(back).Dump(), bytes);
    EXPECT_EQ(back.StopIds(), gradient.StopIds());
    EXPECT_EQ(back.shape, gradient.shape);
    EXPECT_EQ(back.angle, gradient.angle);
  }
}

TEST(WriteGradient, ValuesOutsideTheTablesWriteTheDefaultNames) {
  Gradient odd;
  odd.shape = static_cast<GradientShape>(9);
  odd.repeat = static_cast<GradientRepeat>(-1);
  odd.space = static_cast<GradientColorSpace>(7);
  odd.colorStops.push_back(MakeGradientColorStop(3, 0, 1, 1, 1));
  odd.colorStops.back().interpolation = static_cast<GradientStopInterpolation>(5);
  const Json written = WriteGradient(odd);
  EXPECT_EQ(written.Member("shape").StringOr(""), "linear");
  EXPECT_EQ(written.Member("repeat").StringOr(""), "clamp");
  EXPECT_EQ(written.Member("space").StringOr(""), "oklab");
  EXPECT_EQ(written.Member("colorStops").Item(0).Member("interpolation").StringOr(""), "linear");
}

}  // namespace
}  // namespace rhv::project
