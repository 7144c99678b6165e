#include "project/file/effects/mask_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/file/testing/file_checks.h"
#include "project/records/score_text.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

MaskContour ObjectContour() {
  MaskContour contour;
  contour.id = 20;
  contour.shape = MaskShape::Object;
  contour.combine = MaskCombine::Intersect;
  contour.scoreWidth = 4;
  contour.scoreHeight = 2;
  contour.scores = {0, 0, 0, 255, 255, 255, 7, 7};
  contour.model = "segmenter-2";
  contour.analyzedSourceTime = 1234;
  auto frames = std::make_shared<std::vector<MaskTrackFrame>>();
  frames->push_back({10, 0.5f, 0.25f, 0.9f, {}});
  frames->push_back({20, 0.75f, 0.5f, 0.0f, std::vector<std::uint8_t>(8, 9)});
  MaskTracking tracking;
  tracking.start = 0;
  tracking.end = 100;
  tracking.identityHigh = -5;
  tracking.identityLow = 77;
  tracking.fingerprint = HashMaskTrackFrames(*frames);
  tracking.frames = frames;
  contour.tracking = tracking;
  return contour;
}

Mask BusyMask() {
  Mask mask;
  mask.id = 3;
  mask.name = u"Face";
  mask.invert = true;
  mask.falloff = 3;
  mask.direction = 2;
  mask.feather.SetKeyValue(0, 4, Interpolation::Linear);
  mask.optionCurves[u"Invert"] = Curve(1);
  MaskContour ellipse;
  ellipse.id = 10;
  MaskContour path;
  path.id = 11;
  path.shape = MaskShape::Path;
  path.combine = MaskCombine::Subtract;
  path.enabled = false;
  for (std::uint64_t id : {12u, 13u, 14u}) {
    MaskPoint point;
    point.id = id;
    point.x = Curve(0.1 * static_cast<double>(id));
    path.points.push_back(point);
  }
  mask.contours = {ellipse, path, ObjectContour()};
  return mask;
}

bool ReadWithFullData(const Json& value, Mask* out, std::string* message) {
  return ReadMask(value, out, message);
}
Json WriteWithFullData(const Mask& mask) {
  return WriteMask(mask, true);
}

TEST(MaskEncoding, RoundTripsWithScoresAndTracking) {
  std::string message;
  ASSERT_TRUE(BusyMask().Validate(&message)) << message;
  ExpectRoundTrip(BusyMask(), WriteWithFullData, ReadWithFullData);
  Mask back;
  ASSERT_TRUE(ReadMask(ParseJson(WriteMask(BusyMask(), true).Dump()), &back, &message)) << message;
  const MaskContour& contour = back.contours[2];
  EXPECT_EQ(contour.scores, ObjectContour().scores);
  ASSERT_TRUE(contour.tracking.has_value());
  EXPECT_EQ(contour.tracking->fingerprint, ObjectContour().tracking->fingerprint);
  EXPECT_EQ(contour.tracking->frames->size(), 2u);
  EXPECT_EQ(back.optionCurves.at(u"Invert"), Curve(1));
}

TEST(MaskEncoding, SummaryWithoutDataKeepsCountsAndDoesNotReadBack) {
  const Json summary = WriteMask(BusyMask(), false);
  const Json& tracking = summary.Member("contours").Item(2).Member("tracking");
  EXPECT_EQ(tracking.Member("frameCount").UnsignedOr(0), 2u);
  EXPECT_EQ(tracking.Member("reviewFrames").UnsignedOr(0), 1u);
  EXPECT_FALSE(tracking.Contains("frames"));
  EXPECT_EQ(summary.Member("contours").Item(2).Member("scores").StringOr("x"), "");
  Mask out;
  EXPECT_EQ(RefusalOf(summary.Dump(), ReadWithFullData, out),
            "The object mask score image is invalid.");
}

TEST(MaskEncoding, FormWithoutTrackingFramesEmptiesOnlyTheFrameLists) {
  const Json full = MaskJsonWithTrackingFrames(BusyMask());
  EXPECT_EQ(full, WriteMask(BusyMask(), true));
  const Json lean = MaskJsonWithoutTrackingFrames(BusyMask());
  Json::Object expected = full.ObjectItems();
  Json::Array contours = expected["contours"].ArrayItems();
  Json::Object contour = contours[2].ObjectItems();
  Json::Object tracking = contour["tracking"].ObjectItems();
  ASSERT_EQ(tracking["frames"].Size(), 2u);
  tracking["frames"] = Json::MakeArray();
  contour["tracking"] = Json(std::move(tracking));
  contours[2] = Json(std::move(contour));
  expected["contours"] = Json(std::move(contours));
  EXPECT_EQ(lean.Dump(), Json(std::move(expected)).Dump());
}

// The busy mask's object with a change applied to it.
Json MaskText(const std::function<void(Json::Object&)>& change) {
  Json::Object members = WriteMask(BusyMask(), true).ObjectItems();
  change(members);
  return Json(std::move(members));
}

// The same with a change to one contour.
Json ContourText(std::size_t index, const std::function<void(Json::Object&)>& change) {
  return MaskText([&](Json::Object& mask) {
    Json::Array contours = mask["contours"].ArrayItems();
    Json::Object contour = contours[index].ObjectItems();
    change(contour);
    contours[index] = Json(std::move(contour));
    mask["contours"] = Json(std::move(contours));
  });
}

Json KeyedCurve(int keys) {
  Json list = Json::MakeArray();
  for (int i = 0; i < keys; ++i)
    list.Append(Json::MakeObject().Set("time", i));
  return Json::MakeObject().Set("keys", std::move(list));
}

TEST(MaskEncoding, RefusesInOrder) {
  struct Case {
    Json value;
    const char* message;
  };
  auto set = [](const char* key, Json value) {
    return [key, value](Json::Object& object) { object[key] = value; };
  };
  auto erase = [](const char* key) { return [key](Json::Object& object) { object.erase(key); }; };
  Json tooManyContours = Json::MakeArray();
  for (int i = 0; i < 65; ++i)
    tooManyContours.Append(Json::MakeObject());
  Json::Object sixOptions;
  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    sixOptions[name] = Json::MakeObject();
  Json manyPoints = Json::MakeArray();
  for (int i = 0; i < 4097; ++i)
    manyPoints.Append(Json::MakeObject().Set("id", 100 + i));
  const Case cases[] = {
      {Json::MakeArray(), "The mask version or contour list is invalid."},
      {MaskText(set("version", 2)), "The mask version or contour list is invalid."},
      {MaskText(erase("contours")), "The mask version or contour list is invalid."},
      {MaskText(set("contours", tooManyContours)), "The mask version or contour list is invalid."},
      {MaskText(set("id", 0)), "A mask id must be positive."},
      {MaskText(set("id", -3)), "A mask has a negative id, which is not an id."},
      {MaskText(set("falloff", -1)), "The mask falloff or feather direction is invalid."},
      {MaskText(set("falloff", 4)), "The mask falloff or feather direction is invalid."},
      {MaskText(set("direction", 3)), "The mask falloff or feather direction is invalid."},
      {MaskText(set("optionCurves", Json(sixOptions))), "Invalid mask option curves."},
      {MaskText(set("optionCurves", Json::MakeArray())), "Invalid mask option curves."},
      {MaskText(set("feather", KeyedCurve(65537))),
       "A mask exceeds the 65536-key animation limit."},
      {ContourText(0, set("optionCurves", ParseJson(R"({"a": {}, "b": {}, "c": {}})"))),
       "Invalid mask option curves."},
      {ContourText(2, set("scoreWidth", 1025)), "The object mask score image is invalid."},
      {ContourText(2, set("scoreHeight", 0)), "The object mask score image is invalid."},
      {ContourText(2, set("scores", ParseJson("[0,0,0,0,0,0,0,256]"))),
       "An object mask score is invalid."},
      {ContourText(2, set("scores", ParseJson("[0,0,0]"))),
       "The object mask score image is invalid."},
      {ContourText(2, set("scores", 5)), "The object mask score image is invalid."},
      {ContourText(1, set("shape", "Path")),
       "The mask contour id, shape, or combine mode is invalid."},
      {ContourText(1, set("id", 0)), "The mask contour id, shape, or combine mode is invalid."},
      {ContourText(1, set("combine", "merge")),
       "The mask contour id, shape, or combine mode is invalid."},
      {MaskText(set("contours", ParseJson("[3]"))),
       "The mask contour id, shape, or combine mode is invalid."},
      {ContourText(1, set("points", Json::MakeObject())), "Mask points must be an array."},
      {ContourText(1, set("points", manyPoints)), "A mask exceeds the 4096-point limit."},
      {ContourText(1, set("points", ParseJson("[5]"))), "The mask point id is invalid."},
      {ContourText(1, set("points", ParseJson(R"([{"id": 0}])"))), "The mask point id is invalid."},
      {ContourText(2, set("tracking", ParseJson(R"({"frames": {}})"))),
       "Tracked mask data is invalid."},
      {ContourText(2, set("tracking", ParseJson(R"({"frames": [1]})"))),
       "Tracked masks exceed the sample limit."},
      {ContourText(2, set("tracking", ParseJson(R"({"frames": [{"scores": 4}]})"))),
       "Tracked mask score is invalid."},
      {ContourText(2, set("tracking", ParseJson(R"({"frames": [{"scores": [1, 2]}]})"))),
       "Tracked mask score is invalid."},
      {ContourText(0, set("tracking", ParseJson(R"({"frames": [{"scores": "AQE="}]})"))),
       "Tracked mask score is invalid."},
      {MaskText(set("name", "")), "A mask needs an id, a name, and 1-64 contours."},
      {MaskText(set("contours", Json::MakeArray())),
       "A mask needs an id, a name, and 1-64 contours."},
  };
  for (const Case& c : cases) {
    Mask out = BusyMask();
    std::string message;
    EXPECT_FALSE(ReadMask(c.value, &out, &message)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(out.contours.size(), 3u);
    EXPECT_EQ(out.name, u"Face");
  }
}

TEST(MaskEncoding, LimitsAreInclusive) {
  // 65536 keys over all curves of a mask pass the reader's count; one more fails whichever curve
  // brings the total over. The busy mask's feather has one key already.
  std::string message;
  Mask out;
  const Json atLimit = ContourText(1, [&](Json::Object& contour) {
    contour["x"] = KeyedCurve(30000);
    contour["y"] = KeyedCurve(35535);
  });
  EXPECT_TRUE(ReadMask(atLimit, &out, &message)) << message;
  const Json overLimit = ContourText(1, [&](Json::Object& contour) {
    contour["x"] = KeyedCurve(30000);
    contour["y"] = KeyedCurve(35535);
    contour["rotation"] = KeyedCurve(1);
  });
  EXPECT_FALSE(ReadMask(overLimit, &out, &message));
  EXPECT_EQ(message, "A mask exceeds the 65536-key animation limit.");
  // Two contours of 2048 points each fit the 4096-point limit.
  const Json fullPoints = MaskText([](Json::Object& mask) {
    Json::Array contours = mask["contours"].ArrayItems();
    for (std::size_t c = 1; c <= 2; ++c) {
      Json::Object contour = contours[c].ObjectItems();
      Json points = Json::MakeArray();
      for (int i = 0; i < 2048; ++i)
        points.Append(Json::MakeObject().Set("id", static_cast<int>(1000 + 4096 * c) + i));
      contour["points"] = std::move(points);
      contour["shape"] = "path";
      contours[c] = Json(std::move(contour));
    }
    Json::Object object = contours[2].ObjectItems();
    for (const char* key : {"scores", "scoreWidth", "scoreHeight", "model", "tracking"})
      object.erase(key);
    contours[2] = Json(std::move(object));
    mask["contours"] = Json(std::move(contours));
  });
  EXPECT_TRUE(ReadMask(fullPoints, &out, &message)) << message;
  // A contour without combine reads as add; a frame without scores is accepted.
  Mask mask;
  ASSERT_TRUE(ReadMask(ContourText(1, [](Json::Object& contour) { contour.erase("combine"); }),
                       &mask, &message))
      << message;
  EXPECT_EQ(mask.contours[1].combine, MaskCombine::Add);
}

// A mask whose single object contour decodes a 1024 x 1024 score image from a few bytes of text.
std::string LargeScoreMask(std::uint64_t id) {
  const std::vector<std::uint8_t> scores(1024 * 1024, 200);
  Mask mask;
  mask.id = id;
  mask.name = u"Big";
  MaskContour contour;
  contour.id = id + 1;
  contour.shape = MaskShape::Object;
  contour.scoreWidth = 1024;
  contour.scoreHeight = 1024;
  contour.scores = scores;
  contour.model = "m";
  mask.contours = {contour};
  return WriteMask(mask, true).Dump();
}

TEST(MaskEncoding, OneDocumentSharesOneBudgetOfDecodedData) {
  const std::string text = LargeScoreMask(5);
  ASSERT_LT(text.size(), 2000u);
  // A budget of 3 MiB holds three such masks; the fourth is refused before it decodes.
  MaskDataBudget budget(std::uint64_t{3} << 20);
  std::string message;
  int read = 0;
  for (; read < 10; ++read) {
    Mask mask;
    if (!ReadMask(ParseJson(text), &mask, &message, &budget)) break;
  }
  EXPECT_EQ(read, 3);
  EXPECT_EQ(message,
            "The masks of this project hold more than the 3 MiB of mask data a project can hold.");
  EXPECT_EQ(MaskDataBudget().Remaining(), kMaxDocumentMaskBytes);
  EXPECT_EQ(
      MaskDataBudget().ExceededMessage(),
      "The masks of this project hold more than the 512 MiB of mask data a project can hold.");
  // Reads without a document budget each get one of their own.
  Mask alone;
  EXPECT_TRUE(ReadMask(ParseJson(text), &alone, &message));
}

}  // namespace
}  // namespace rhv::project
