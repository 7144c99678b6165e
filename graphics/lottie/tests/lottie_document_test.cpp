// The composition, identity, report, slots and keyframe-time checks of a Lottie import, and the
// conversion of animated properties and transforms.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_parse.h"
#include "platform/json/json.h"
#include "project/model/project.h"

namespace rhv::media {
namespace {

using crl::platform::Json;
using rhv::project::Curve;
using rhv::project::Interpolation;

constexpr std::int64_t kSecond = 254016000000;
const std::string kHash(64, 'a');

// A composition of 30 frames per second, 2 seconds, 100 x 50, with the given layers and extra
// root members.
std::string Composition(const std::string& layers, const std::string& extra = {}) {
  return R"({"v":"5.7","fr":30,"ip":0,"op":60,"w":100,"h":50,)" + extra + R"("layers":[)" +
         layers + "]}";
}

LottieImportResult Import(const std::string& json, std::u16string name = {}) {
  return ParseLottie(json, std::move(name), kHash);
}

Json ParseJson(const std::string& text) {
  Json value;
  EXPECT_TRUE(Json::Parse(text, &value)) << text;
  return value;
}

TEST(LottieDocumentTest, CompositionChecksAndFrameRates) {
  const std::string canvas =
      "This Lottie's canvas, frame rate, or duration is invalid or exceeds supported limits.";
  struct Case {
    std::string head;  // root members before "layers"
    std::string error;
    crl::Rational rate;
  } const cases[] = {
      {R"("fr":29.97,"ip":0,"op":60,"w":100,"h":50,)", "", {2997, 100}},
      {R"("fr":23.976023976023978,"op":60,"w":100,"h":50,)", "", {24000, 1001}},
      {R"("fr":33.333333333333336,"op":60,"w":100,"h":50,)", "", {100, 3}},
      {R"("fr":0,"op":60,"w":100,"h":50,)", canvas, {}},
      {R"("fr":-30,"op":60,"w":100,"h":50,)", canvas, {}},
      {R"("fr":30,"ip":5,"op":5,"w":100,"h":50,)", canvas, {}},
      {R"("fr":30,"op":60,"w":1920.5,"h":50,)", canvas, {}},
      {R"("fr":30,"op":60,"w":16384,"h":50,)", "", {30, 1}},
      {R"("fr":30,"op":60,"w":16385,"h":50,)", canvas, {}},
      {R"("fr":30,"op":1e300,"w":10,"h":50,)", canvas, {}},
      {R"("fr":1e-300,"op":60,"w":10,"h":50,)", canvas, {}},
      {R"("fr":2147483647.5,"op":60,"w":10,"h":10,)",
       "The Lottie frame rate cannot be represented within supported precision.", {}},
      {R"("fr":30,"op":60,"w":"100","h":50,)", "The Lottie composition's w value must be numeric.", {}},
      {R"("fr":30,"ip":"0","op":60,"w":100,"h":50,)",
       "The Lottie composition's ip value must be numeric.", {}},
      {R"("w":100,"h":50,"op":60,)", "The Lottie composition's fr value must be numeric.", {}},
  };
  for (const Case& c : cases) {
    const LottieImportResult result = Import("{" + c.head + R"("layers":[]})");
    EXPECT_EQ(result.error, c.error) << c.head;
    if (c.error.empty()) {
      EXPECT_EQ(result.frameRate, c.rate) << c.head;
      EXPECT_TRUE(LottieImportSucceeded(result)) << c.head;
    } else {
      EXPECT_TRUE(result.definition.presetId.empty()) << c.head;
    }
  }
  EXPECT_EQ(Import(R"({"fr":30,"op":60,"w":1,"h":1,"layers":{}})").error,
            "The Lottie composition's layers member must be an array.");
}

TEST(LottieDocumentTest, IdentityNameAndDuration) {
  const LottieImportResult named = Import(Composition("", R"("nm":"Root",)"), u"stem");
  ASSERT_TRUE(LottieImportSucceeded(named)) << named.error;
  const auto& definition = named.definition;
  EXPECT_EQ(definition.id, 0u);
  EXPECT_EQ(definition.presetId, "lottie.aaaaaaaaaaaaaaaa");
  EXPECT_EQ(definition.sourceHash, kHash);
  EXPECT_EQ(definition.name, u"stem");
  EXPECT_EQ(definition.category, u"Lottie");
  EXPECT_EQ(definition.canvasWidth, 100);
  EXPECT_EQ(definition.canvasHeight, 50);
  EXPECT_EQ(definition.defaultDuration, 2 * kSecond);
  EXPECT_EQ(Import(Composition("", R"("nm":"Root",)")).definition.name, u"Root");
  EXPECT_EQ(Import(Composition("")).definition.name, u"Lottie");

  // Less than half a tick still lasts one tick.
  const LottieImportResult tiny =
      Import(R"({"fr":30,"ip":0,"op":1e-12,"w":10,"h":10,"layers":[]})");
  EXPECT_EQ(tiny.definition.defaultDuration, 1);

  // A hash that is not 64 characters long is replaced by the hash of the text.
  LottieImportResult hashed = ParseLottie(Composition(""), u"", "short");
  EXPECT_EQ(hashed.definition.sourceHash.size(), 64u);
  EXPECT_EQ(hashed.definition.presetId, "lottie." + hashed.definition.sourceHash.substr(0, 16));
  // A short hash handed straight to the builder makes "lottie.abc", which the definition check
  // then refuses for its source hash.
  LottieImportResult direct;
  EXPECT_FALSE(BuildLottieGraphic(ParseJson(Composition("")), u"", "abc", direct));
  EXPECT_EQ(direct.error, "A Graphic definition has an invalid source hash.");
}

// Two files whose hashes share the first 16 digits get the same preset id; the project still
// keeps them apart because the whole source hash differs.
TEST(LottieDocumentTest, SharedPresetIdDoesNotAliasAnotherDefinition) {
  const std::string first = std::string(16, 'b') + std::string(48, '1');
  const std::string second = std::string(16, 'b') + std::string(48, '2');
  LottieImportResult a = ParseLottie(Composition("", R"("nm":"A",)"), u"", first);
  LottieImportResult b = ParseLottie(Composition("", R"("nm":"B",)"), u"", second);
  ASSERT_EQ(a.definition.presetId, b.definition.presetId);
  rhv::project::Project project;
  const std::uint64_t idA = project.AddGraphicDefinition(a.definition).id;
  const std::uint64_t idB = project.AddGraphicDefinition(b.definition).id;
  EXPECT_NE(idA, idB);
  EXPECT_EQ(project.FindGraphicDefinition(idB)->name, u"B");
  // The same content twice is one definition.
  EXPECT_EQ(project.AddGraphicDefinition(a.definition).id, idA);
}

TEST(LottieDocumentTest, ReportListsEachFeatureOnceInSortedScanOrder) {
  const std::string layers =
      R"({"ty":4,"ind":1,"hasMask":true,"shapes":[{"ty":"rp"},{"ty":"rp"},{"ty":"zz"}],)"
      R"("ks":{"o":{"a":0,"k":100,"x":"time*2"}}},)"
      R"({"ty":3,"ind":2,"masksProperties":[{}],"ef":[{}],"ddd":1,"ao":1,"tt":1,"tm":{},)"
      R"("sy":[{}]},)"
      R"({"ty":4,"ind":3,"shapes":[{"ty":"what-is-this"}]})";
  const LottieImportResult result = Import(Composition(layers));
  ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
  const std::vector<std::string> expected = {"masks",
                                             "expressions",
                                             "repeaters",
                                             "zigzag",
                                             "layer effects",
                                             "track mattes",
                                             "time remapping",
                                             "3D layers",
                                             "auto-orient",
                                             "unknown shape item: what-is-this",
                                             "layer styles"};
  EXPECT_EQ(result.unsupportedFeatures, expected);
  // The report is filled even when the import fails afterwards.
  const LottieImportResult failed =
      Import(R"({"fr":0,"op":60,"w":10,"h":10,"layers":[{"ty":4,"ef":[1]}]})");
  EXPECT_FALSE(failed.error.empty());
  EXPECT_EQ(failed.unsupportedFeatures, std::vector<std::string>{"layer effects"});
}

TEST(LottieDocumentTest, SlotExpansion) {
  const Json root = ParseJson(
      R"({"slots":{"c":{"p":{"k":[1,0,0],"a":0}},"bad":{"p":[1]}},)"
      R"("layers":[{"sid":"c","k":[0,0,1],"keep":1},{"sid":"nowhere","k":5}]})");
  Json expanded;
  std::uint64_t budget = kLottieSlotBudget;
  std::string error;
  ASSERT_TRUE(ExpandLottieSlots(root, root.Member("slots"), expanded, budget, 0, &error));
  EXPECT_FALSE(expanded.Contains("slots"));
  EXPECT_EQ(expanded.Member("layers").Item(0),
            ParseJson(R"({"sid":"c","k":[1,0,0],"a":0,"keep":1})"));
  EXPECT_EQ(expanded.Member("layers").Item(1), ParseJson(R"({"sid":"nowhere","k":5})"));

  const Json bad = ParseJson(R"({"slots":{"s":{"p":[1]}},"x":{"sid":"s"}})");
  EXPECT_FALSE(ExpandLottieSlots(bad, bad.Member("slots"), expanded, budget, 0, &error));
  EXPECT_EQ(error, "A referenced Lottie slot has no property object.");

  // Each value costs 40 units, strings and keys their bytes.
  std::uint64_t small = 40 + 1 + 40 + 5 - 1;
  EXPECT_FALSE(ExpandLottieSlots(ParseJson(R"({"k":"hello"})"), Json::EmptyObject(), expanded,
                                 small, 0, &error));
  EXPECT_EQ(error, "Lottie slot expansion exceeds the document budget.");
  std::uint64_t enough = 40 + 1 + 40 + 5;
  EXPECT_TRUE(ExpandLottieSlots(ParseJson(R"({"k":"hello"})"), Json::EmptyObject(), expanded,
                                enough, 0, &error));
  EXPECT_EQ(enough, 0u);

  // Through the parse entry: slots that are not an object, and a slot that fills a colour.
  EXPECT_EQ(Import(Composition("", R"("slots":[1],)")).error,
            "The Lottie slots member must be an object.");
  const LottieImportResult slotted = Import(Composition(
      R"({"ty":4,"shapes":[{"ty":"rc","s":{"k":[10,10]},"p":{"k":[5,5]}},)"
      R"({"ty":"fl","c":{"sid":"brand","k":[0,0,0]}}]})",
      R"("slots":{"brand":{"p":{"k":[0,1,0]}}},)"));
  ASSERT_TRUE(LottieImportSucceeded(slotted)) << slotted.error;
  EXPECT_EQ(slotted.definition.nodes.at(1).fill.color.green.constant, 1.0);
}

TEST(LottieDocumentTest, KeyframeTimesAreChecked) {
  const std::string ordered = "A Lottie animated property's keyframes must have ordered numeric times.";
  struct Case {
    std::string keys;
    std::string error;
  } const cases[] = {
      {R"([{"t":0,"s":[1]},{"t":10,"s":[2]},{"t":10,"s":[3]},{"t":20,"s":[4]}])", ""},
      {R"([{"t":0,"s":[1]},{"t":20,"s":[2]},{"t":10,"s":[3]}])", ordered},
      {R"([{"t":0,"s":[1]},{"t":"5","s":[2]}])", ordered},
      {R"([{"t":0,"s":[1]},5])", ordered},
      {R"([{"t":0,"s":[1]},{"t":1e30,"s":[2]}])",
       "Lottie layer timing exceeds the supported tick range."},
  };
  for (const Case& c : cases) {
    const LottieImportResult result =
        Import(Composition(R"({"ty":3,"ks":{"r":{"a":1,"k":)" + c.keys + "}}}"));
    EXPECT_EQ(result.error, c.error) << c.keys;
  }
  EXPECT_EQ(Import(Composition(R"({"ty":3,"ks":{"r":{"a":1,"k":[]}}})")).error,
            "A Lottie animated property has no keyframes.");
  EXPECT_EQ(Import(Composition(R"({"ty":3,"ip":-1e300})")).error,
            "Lottie layer timing exceeds the supported tick range.");
}

TEST(LottieDocumentTest, FramesToTicksRoundsHalfAwayAndRefusesNonFinite) {
  EXPECT_EQ(FramesToTicks(30, 30), kSecond);
  EXPECT_EQ(FramesToTicks(-10, 30), -84672000000);
  EXPECT_EQ(FramesToTicks(1, 0), 0);
  EXPECT_EQ(FramesToTicks(std::nan(""), 30), 0);
  EXPECT_EQ(FramesToTicks(1, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(FramesToTicks(1e300, 1), std::numeric_limits<std::int64_t>::max());
}

TEST(LottiePropertyTest, StaticAndKeyframedValues) {
  Curve curve;
  ConvertLottieProperty(&curve, ParseJson(R"({"k":[10,20]})"), 1, 30, 0, 1, 0, nullptr);
  EXPECT_TRUE(curve.IsUnkeyedAt(20));
  ConvertLottieProperty(&curve, ParseJson(R"({"k":5})"), 1, 30, 0, 1, 7, nullptr);
  EXPECT_TRUE(curve.IsUnkeyedAt(7));
  ConvertLottieProperty(&curve, ParseJson(R"({"k":50})"), 0, 30, 0, 0.01, 0, nullptr);
  EXPECT_TRUE(curve.IsUnkeyedAt(0.5));
  // "a": 0 over keyframe objects is a static value that reads nothing.
  ConvertLottieProperty(&curve, ParseJson(R"({"a":0,"k":[{"t":0,"s":[3]}]})"), 0, 30, 0, 1, 2,
                        nullptr);
  EXPECT_TRUE(curve.IsUnkeyedAt(2));

  const Json keyed = ParseJson(
      R"({"a":1,"k":[{"t":0,"s":[1],"o":{"x":1.4,"y":1.4},"i":{"x":0.2,"y":0.8}},)"
      R"({"t":30,"s":[2],"h":1},{"t":45,"o":{"x":[0.1,0.6],"y":0}}]})");
  std::vector<std::string> report;
  ConvertLottieProperty(&curve, keyed, 0, 30, 0, 1, 0, &report);
  ASSERT_EQ(curve.keys.size(), 3u);
  EXPECT_EQ(curve.keys[0].time, 0);
  EXPECT_EQ(curve.keys[0].interpolation, Interpolation::Bezier);
  EXPECT_EQ(curve.keys[0].outHandleX, 1.0);
  EXPECT_EQ(curve.keys[0].outHandleY, 1.4);
  EXPECT_EQ(curve.keys[0].inHandleX, 0.0);
  EXPECT_EQ(curve.keys[1].time, kSecond);
  EXPECT_EQ(curve.keys[1].interpolation, Interpolation::Hold);
  EXPECT_DOUBLE_EQ(curve.keys[1].inHandleX, 0.8);
  EXPECT_DOUBLE_EQ(curve.keys[1].inHandleY, 0.2);
  // No "s" and no "e" before it: the last key's value.
  EXPECT_EQ(curve.keys[2].value, 2.0);
  EXPECT_EQ(curve.keys[2].outHandleX, 0.1);
  EXPECT_TRUE(report.empty());

  // The origin moves tick 0; a negative rate mirrors the keys.
  const Json two = ParseJson(R"({"k":[{"t":0,"s":[1]},{"t":30,"s":[2],"to":[1,1]}]})");
  ConvertLottieProperty(&curve, two, 0, 30, 10, 1, 0, &report);
  EXPECT_EQ(curve.keys[0].time, -84672000000);
  EXPECT_EQ(report, std::vector<std::string>{"spatial bezier position paths"});
  ConvertLottieProperty(&curve, two, 0, -30, 0, 1, 0, nullptr);
  ASSERT_EQ(curve.keys.size(), 2u);
  EXPECT_EQ(curve.keys[0].time, -kSecond);
  EXPECT_EQ(curve.keys[0].value, 2.0);
  EXPECT_EQ(curve.keys[1].time, 0);
}

TEST(LottiePropertyTest, PointsAndTransforms) {
  Curve x;
  Curve y;
  ConvertLottiePoint(&x, &y,
                     ParseJson(R"({"s":true,"x":{"k":[{"t":0,"s":[0]},{"t":30,"s":[5]}]},)"
                               R"("y":{"k":[{"t":10,"s":[0]},{"t":20,"s":[5]}]}})"),
                     30, 0, 1, 1, nullptr);
  ASSERT_EQ(x.keys.size(), 2u);
  ASSERT_EQ(y.keys.size(), 2u);
  EXPECT_NE(x.keys[0].time, y.keys[0].time);

  rhv::project::GraphicTransform transform;
  Curve opacity(100.0);
  ConvertLottieTransform(transform, &opacity,
                         ParseJson(R"({"a":{"k":[1,2]},"p":{"k":[3,4]},"s":{"k":[50,60]},)"
                                   R"("r":{"k":45},"sk":{"k":30},"sa":{"k":10},"o":{"k":40}})"),
                         30, 0, nullptr);
  EXPECT_TRUE(transform.anchorX.IsUnkeyedAt(1));
  EXPECT_TRUE(transform.anchorY.IsUnkeyedAt(2));
  EXPECT_TRUE(transform.positionX.IsUnkeyedAt(3));
  EXPECT_TRUE(transform.positionY.IsUnkeyedAt(4));
  EXPECT_TRUE(transform.scaleX.IsUnkeyedAt(50));
  EXPECT_TRUE(transform.scaleY.IsUnkeyedAt(60));
  EXPECT_TRUE(transform.rotation.IsUnkeyedAt(45));
  EXPECT_TRUE(transform.skewX.IsUnkeyedAt(-30));
  EXPECT_TRUE(transform.skewAxis.IsUnkeyedAt(-10));
  EXPECT_TRUE(transform.skewY.IsUnkeyedAt(0));
  EXPECT_TRUE(opacity.IsUnkeyedAt(40));
}

}  // namespace
}  // namespace rhv::media
