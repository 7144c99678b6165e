// Layers, precompositions, solids and parameters; shape items, paths and paints; text and fonts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_parse.h"
#include "platform/json/json.h"

namespace rhv::media {
namespace {

using rhv::project::BlendMode;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicPaintKind;

constexpr std::int64_t kLayerSecond = 254016000000;

std::string LayerComposition(const std::string& layers, const std::string& extra = {}) {
  return R"({"fr":30,"ip":0,"op":90,"w":200,"h":100,)" + extra + R"("layers":[)" + layers + "]}";
}

LottieImportResult LayerImport(const std::string& layers, const std::string& extra = {}) {
  return ParseLottie(LayerComposition(layers, extra), u"", std::string(64, 'c'));
}

bool Reports(const LottieImportResult& result, std::string_view name) {
  return std::count(result.unsupportedFeatures.begin(), result.unsupportedFeatures.end(), name) ==
         1;
}

std::vector<std::string> NodeIds(const LottieImportResult& result) {
  std::vector<std::string> ids;
  for (const GraphicNode& node : result.definition.nodes) ids.push_back(node.id);
  return ids;
}

const GraphicNode& Node(const LottieImportResult& result, std::string_view id) {
  const GraphicNode* node = result.definition.FindNode(id);
  EXPECT_NE(node, nullptr) << id;
  static const GraphicNode kMissing;
  return node != nullptr ? *node : kMissing;
}

// A shape layer holding the items.
std::string ShapeLayer(const std::string& items) {
  return R"({"ty":4,"shapes":[)" + items + "]}";
}

const std::string kRect = R"({"ty":"rc","s":{"k":[10,10]},"p":{"k":[5,5]},"r":{"k":0}})";
const std::string kSquarePath =
    R"({"ty":"sh","ks":{"k":{"c":true,"v":[[0,0],[10,0],[10,10],[0,10]],)"
    R"("i":[[0,0],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0]]}}})";

std::string Fill(const std::string& rgb, const std::string& extra = {}) {
  return R"({"ty":"fl","c":{"k":[)" + rgb + R"(]},"o":{"k":100})" + extra + "}";
}

TEST(LottieLayerTest, LayerChecksAndTheirSentences) {
  struct Case {
    std::string layers;
    std::string error;
  } const cases[] = {
      {R"({"ty":3},{"ty":3})", ""},
      {R"({"ty":3,"ind":2},{"ty":3})", "The Lottie contains duplicate layer indices."},
      {R"({"ty":3,"parent":9})", "The Lottie references a missing parent layer."},
      {R"({"ty":3,"hd":1})", ""},
      {R"({"ty":3,"hd":1.0})", "A Lottie layer visibility flag must be boolean or integer 0/1."},
      {R"({"ty":3,"hd":2})", "A Lottie layer visibility flag must be boolean or integer 0/1."},
      {R"({"ty":1.5})", "A Lottie layer has an invalid ty value."},
      {R"({"ty":-1})", "A Lottie layer has an invalid ty value."},
      {R"({"ind":1})", "A Lottie layer has an invalid ty value."},
      {R"({"ty":3,"ind":"1"})", "A Lottie layer has an invalid ind value."},
      {R"({"ty":3,"parent":2147483648})", "A Lottie layer has an invalid parent value."},
      {R"({"ty":3,"st":"x"})", "A Lottie layer has an invalid st timing value."},
      {R"(5)", "A Lottie layer must be an object."},
      {R"({"ty":1,"sc":"#FFF"})", "A Lottie solid color must use #RRGGBB notation."},
      {R"({"ty":1,"sc":7})", "A Lottie solid color must use #RRGGBB notation."},
      {R"({"ty":1,"sc":"#GG0000"})", "A Lottie solid color contains an invalid hex digit."},
      {R"({"ty":0,"refId":"none"})", "A Lottie precomposition asset is missing or invalid."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayerImport(c.layers).error, c.error) << c.layers;
  }
}

TEST(LottieLayerTest, GroupNodesOrderParentsAndWindows) {
  const LottieImportResult result = ParseLottie(
      R"({"fr":30,"ip":10,"op":90,"w":200,"h":100,"layers":[)"
      R"({"ty":3,"ind":5,"nm":"Top","ip":40,"op":70,"bm":16,"ks":{"o":{"k":50}}},)"
      R"({"ty":3,"ind":6,"parent":5,"hd":true,"bm":15},{"ty":7,"bm":15},)"
      R"({"ty":1,"sw":40,"sh":20,"sc":"#ff8000"}]})",
      u"", std::string(64, 'c'));
  ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
  // The bottom layer comes first; the solid's rectangle follows its group.
  EXPECT_EQ(NodeIds(result),
            (std::vector<std::string>{"layer3", "solid1", "layer2", "layer1", "layer0"}));
  const GraphicNode& top = Node(result, "layer0");
  EXPECT_EQ(top.name, u"Top");
  EXPECT_EQ(top.visibleFrom, kLayerSecond);
  EXPECT_EQ(top.visibleUntil, 2 * kLayerSecond);
  EXPECT_EQ(top.blend, BlendMode::Add);
  EXPECT_TRUE(top.opacity.IsUnkeyedAt(50));
  const GraphicNode& child = Node(result, "layer1");
  EXPECT_EQ(child.transformParentId, "layer0");
  EXPECT_FALSE(child.visible);
  EXPECT_EQ(child.name, u"Layer");
  EXPECT_EQ(child.blend, BlendMode::Normal);
  EXPECT_TRUE(Reports(result, "unsupported blend modes"));
  EXPECT_TRUE(Reports(result, "unknown layer type: 7"));
  const GraphicNode& solid = Node(result, "solid1");
  EXPECT_EQ(solid.parentId, "layer3");
  EXPECT_EQ(solid.kind, GraphicNodeKind::Rectangle);
  EXPECT_EQ(solid.name, u"Layer fill");
  EXPECT_TRUE(solid.width.IsUnkeyedAt(40));
  EXPECT_TRUE(solid.transform.positionY.IsUnkeyedAt(10));
  EXPECT_TRUE(solid.fill.color.red.IsUnkeyedAt(1.0));
  EXPECT_TRUE(solid.fill.color.green.IsUnkeyedAt(128 / 255.0));
  // A solid without a colour is white.
  const LottieImportResult white = LayerImport(R"({"ty":1,"sw":4,"sh":4})");
  EXPECT_TRUE(Node(white, "solid1").fill.color.blue.IsUnkeyedAt(1.0));
}

TEST(LottieLayerTest, PrecompositionsTimingAndNesting) {
  // Played backwards from frame 60: the inner layer's frames 0..30 show at seconds 1..2.
  const std::string assets =
      R"("assets":[{"id":"inner","layers":[{"ty":3,"ip":0,"op":30}]}],)";
  const LottieImportResult reversed =
      LayerImport(R"({"ty":0,"refId":"inner","sr":-1,"st":60})", assets);
  ASSERT_TRUE(LottieImportSucceeded(reversed)) << reversed.error;
  const GraphicNode& inner = Node(reversed, "layer0.layer0");
  EXPECT_EQ(inner.parentId, "layer0");
  EXPECT_EQ(inner.visibleFrom, kLayerSecond + 1);
  EXPECT_EQ(inner.visibleUntil, 2 * kLayerSecond + 1);
  EXPECT_TRUE(Reports(reversed, "precomposition clipping"));

  EXPECT_EQ(LayerImport(R"({"ty":0,"refId":"inner","sr":0})", assets).error,
            "A Lottie precomposition has invalid timing.");
  EXPECT_EQ(LayerImport(R"({"ty":0,"refId":"inner","sr":1e-320})", assets).error,
            "A Lottie precomposition has unrepresentable timing.");
  EXPECT_EQ(LayerImport(R"({"ty":0,"refId":"me"})",
                        R"("assets":[{"id":"me","layers":[{"ty":0,"refId":"me"}]}],)")
                .error,
            "The Lottie precomposition graph is cyclic or exceeds the nesting limit.");
  EXPECT_EQ(LayerImport(R"({"ty":3})", R"("assets":[{"id":"a"},{"id":"a"}],)").error,
            "The Lottie contains missing or duplicate asset ids.");
  EXPECT_EQ(LayerImport(R"({"ty":3})", R"("assets":[{"id":7}],)").error,
            "The Lottie contains missing or duplicate asset ids.");

  // A chain of n nested precompositions: p0 holds p1 ... the last holds a null layer.
  auto chain = [](int n) {
    std::string assetList;
    for (int i = 0; i < n; ++i) {
      const std::string next = i + 1 < n ? R"({"ty":0,"refId":"p)" + std::to_string(i + 1) + "\"}"
                                         : R"({"ty":3})";
      assetList += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) +
                   R"(","layers":[)" + next + "]}";
    }
    return LayerImport(R"({"ty":0,"refId":"p0"})", R"("assets":[)" + assetList + "],");
  };
  EXPECT_TRUE(LottieImportSucceeded(chain(32))) << chain(32).error;
  EXPECT_EQ(chain(33).error,
            "The Lottie precomposition graph is cyclic or exceeds the nesting limit.");
}

TEST(LottieLayerTest, NodeAndLayerLimits) {
  std::string many = R"({"ty":4,"shapes":[)";
  for (int i = 0; i < 20000; ++i) many += std::string(i ? "," : "") + kRect;
  many += "]}";
  EXPECT_EQ(LayerImport(many).error, "The Lottie exceeds the expanded node limit.");
  std::string layers;
  for (int i = 0; i < 20001; ++i) layers += std::string(i ? "," : "") + R"({"ty":3})";
  EXPECT_EQ(LayerImport(layers).error, "The Lottie exceeds the layer count limit.");
}

TEST(LottieLayerTest, ParametersFollowTheNodes) {
  const std::string text =
      R"({"ty":5,"nm":"Title","t":{"d":{"k":[{"t":0,"s":{"t":"Hi","f":"Inter","s":40,)"
      R"("fc":[1,0,0]}}]}}})";
  const LottieImportResult result =
      LayerImport(R"({"ty":3,"nm":"Plain"},{"ty":0,"refId":"pre"})",
                  R"("assets":[{"id":"pre","layers":[)" + text + "]}],");
  ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
  std::vector<std::string> ids;
  for (const auto& parameter : result.definition.parameters) ids.push_back(parameter.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"loop", "speed", "fit", "layer0", "text0", "textSize0",
                                           "textTracking0", "textLineHeight0", "textBoxWidth0",
                                           "textBoxHeight0", "color0", "layer1"}));
  const auto* toggle = result.definition.FindParameter("layer1");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->label, u"Plain");
  const auto* size = result.definition.FindParameter("textSize0");
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->keyframable);
  EXPECT_EQ(size->label, u"Title Size");
  EXPECT_EQ(size->maximum, 32768.0);
  EXPECT_FALSE(result.definition.FindParameter("speed")->keyframable);
  EXPECT_EQ(result.definition.bindings.size(), 9u);
}

TEST(LottieShapeTest, PaintsApplyBackwardsThroughTheList) {
  // [rectangle, red, blue]: blue is seen first and red replaces it.
  const LottieImportResult twoFills =
      LayerImport(ShapeLayer(kRect + "," + Fill("1,0,0") + "," + Fill("0,0,1")));
  ASSERT_TRUE(LottieImportSucceeded(twoFills)) << twoFills.error;
  const GraphicNode& rect = Node(twoFills, "shape1");
  EXPECT_EQ(rect.fill.kind, GraphicPaintKind::Solid);
  EXPECT_TRUE(rect.fill.color.red.IsUnkeyedAt(1.0));
  EXPECT_TRUE(rect.fill.color.alpha.IsUnkeyedAt(1.0));
  EXPECT_TRUE(Reports(twoFills, "multiple fill paints"));

  // A fill after a group paints inside it; a fill inside paints only the group's shapes.
  const LottieImportResult groups = LayerImport(ShapeLayer(
      R"({"ty":"gr","nm":"G","it":[)" + kRect + R"(,{"ty":"tr","p":{"k":[7,8]},"o":{"k":30}}]},)" +
      R"({"ty":"gr","it":[)" + kRect + "," + Fill("0,1,0") + "]}," + kRect + "," +
      Fill("1,0,0")));
  ASSERT_TRUE(LottieImportSucceeded(groups)) << groups.error;
  EXPECT_EQ(NodeIds(groups), (std::vector<std::string>{"layer0", "shape1", "group2", "shape3",
                                                       "group4", "shape5"}));
  EXPECT_TRUE(Node(groups, "shape5").fill.color.red.IsUnkeyedAt(1.0));
  EXPECT_TRUE(Node(groups, "shape3").fill.color.green.IsUnkeyedAt(1.0));
  EXPECT_TRUE(Node(groups, "group4").transform.positionX.IsUnkeyedAt(7));
  EXPECT_TRUE(Node(groups, "group4").opacity.IsUnkeyedAt(30));
  EXPECT_EQ(Node(groups, "shape5").parentId, "group4");
  EXPECT_FALSE(Reports(groups, "multiple fill paints"));

  // A hidden fill is skipped whole; a hidden rectangle stays, hidden.
  const LottieImportResult hidden = LayerImport(ShapeLayer(
      R"({"ty":"rc","hd":true,"s":{"k":[1,1]},"p":{"k":[0,0]}},)" + Fill("1,1,1", R"(,"hd":true)") +
      "," + Fill("0,0,0")));
  EXPECT_FALSE(Reports(hidden, "multiple fill paints"));
  EXPECT_FALSE(Node(hidden, "shape1").visible);
  EXPECT_TRUE(Node(hidden, "shape1").fill.color.red.IsUnkeyedAt(0.0));

  // A star consumes an id number.
  const std::string ellipse = R"({"ty":"el","s":{"k":[4,4]},"p":{"k":[0,0]}})";
  EXPECT_EQ(NodeIds(LayerImport(ShapeLayer(ellipse + R"(,{"ty":"sr"})"))).back(), "shape2");
  EXPECT_EQ(NodeIds(LayerImport(ShapeLayer(R"({"ty":"sr"},)" + ellipse))).back(), "shape1");
}

TEST(LottieShapeTest, PathsAndTheirFailures) {
  const LottieImportResult square = LayerImport(ShapeLayer(kSquarePath + "," + Fill("1,0,0", R"(,"r":2)")));
  ASSERT_TRUE(LottieImportSucceeded(square)) << square.error;
  const GraphicNode& path = Node(square, "shape1");
  EXPECT_EQ(path.kind, GraphicNodeKind::Path);
  EXPECT_TRUE(path.closed);
  EXPECT_FALSE(path.nonzeroFill);
  ASSERT_EQ(path.segments.size(), 4u);
  EXPECT_TRUE(path.segments[3].endX.IsUnkeyedAt(0));
  EXPECT_TRUE(path.segments[3].endY.IsUnkeyedAt(0));

  auto pathItem = [](const std::string& shape) { return R"({"ty":"sh","ks":{"k":)" + shape + "}}"; };
  const std::string oneVertex = R"("v":[[1,2]],"i":[[0,0]],"o":[[0,0]])";
  EXPECT_EQ(NodeIds(LayerImport(ShapeLayer(pathItem("{\"c\":false," + oneVertex + "}")))),
            std::vector<std::string>{"layer0"});
  const LottieImportResult closedOne = LayerImport(ShapeLayer(pathItem("{\"c\":true," + oneVertex + "}")));
  EXPECT_EQ(Node(closedOne, "shape1").segments.size(), 1u);

  struct Case {
    std::string item;
    std::string error;
  } const cases[] = {
      {pathItem("{\"c\":1," + oneVertex + "}"), "A Lottie path has malformed vertices or tangents."},
      {pathItem(R"({"v":[[1,2]],"i":[],"o":[[0,0]]})"),
       "A Lottie path has malformed vertices or tangents."},
      {pathItem(R"({"v":[[1,"2"]],"i":[[0,0]],"o":[[0,0]]})"),
       "A Lottie path has malformed vertices or tangents."},
      {R"({"ty":"sh","ks":{"a":1,"k":[]}})", "A Lottie animated property has no keyframes."},
      {R"({"ty":"sh","ks":{"a":1,"k":[{"s":[{"v":[],"i":[],"o":[]}]}]}})",
       "A Lottie animated property's keyframes must have ordered numeric times."},
      {R"({"ty":"sh","ks":{"a":1,"k":[{"t":0,"s":[{"v":[[0]],"i":[],"o":[]}]}]}})",
       "A Lottie path keyframe has malformed vertices or tangents."},
  };
  for (const Case& c : cases) EXPECT_EQ(LayerImport(ShapeLayer(c.item)).error, c.error) << c.item;
  // The time check of the layers array answers first for an empty keyframe list; the path's own
  // sentence is for direct callers.
  crl::platform::Json emptyKeys;
  ASSERT_TRUE(crl::platform::Json::Parse(R"({"ks":{"a":1,"k":[]}})", &emptyKeys));
  GraphicNode direct;
  std::string error;
  std::uint64_t budget = kLottiePathBudget;
  ConvertLottiePath(direct, emptyKeys, 30, 0, nullptr, &error, &budget);
  EXPECT_EQ(error, "A Lottie animated path has no keyframes.");
  crl::platform::Json untimed;
  ASSERT_TRUE(crl::platform::Json::Parse(
      R"({"ks":{"a":1,"k":[{"t":0,"s":[{"v":[],"i":[],"o":[]}]},{"s":[{"v":[],"i":[],"o":[]}]}]}})",
      &untimed));
  error.clear();
  ConvertLottiePath(direct, untimed, 30, 0, nullptr, &error, &budget);
  EXPECT_EQ(error, "A Lottie path keyframe has no numeric time.");

  // Keyframed 4 to 5 vertices: static, reported.
  const std::string four = R"({"v":[[0,0],[1,0],[1,1],[0,1]],"i":[[0,0],[0,0],[0,0],[0,0]],)"
                           R"("o":[[0,0],[0,0],[0,0],[0,0]]})";
  const std::string five = R"({"v":[[0,0],[1,0],[1,1],[0,1],[5,5]],)"
                           R"("i":[[0,0],[0,0],[0,0],[0,0],[0,0]],"o":[[0,0],[0,0],[0,0],[0,0],[0,0]]})";
  const LottieImportResult morph = LayerImport(ShapeLayer(
      R"({"ty":"sh","ks":{"a":1,"k":[{"t":0,"s":[)" + four + R"(]},{"t":30,"s":[)" + five + "]}]}}"));
  ASSERT_TRUE(LottieImportSucceeded(morph)) << morph.error;
  EXPECT_TRUE(Reports(morph, "path morph topology changes"));
  EXPECT_TRUE(Node(morph, "shape1").startX.keys.empty());
  const LottieImportResult keyed = LayerImport(ShapeLayer(
      R"({"ty":"sh","ks":{"a":1,"k":[{"t":0,"s":[)" + four + R"(]},{"t":30,"s":[)" + four + "]}]}}"));
  ASSERT_EQ(Node(keyed, "shape1").segments.at(0).endX.keys.size(), 2u);
  EXPECT_EQ(Node(keyed, "shape1").segments.at(0).endX.keys[1].time, kLayerSecond);
}

TEST(LottieShapeTest, PathStorageBudget) {
  // The budget is shared by the whole import: a 3,500-segment path (672,000 units) placed 99
  // times through a precomposition fits, the 100th placement (67,200,000 units) does not.
  std::string vertices;
  std::string zeros;
  for (int i = 0; i < 3500; ++i) {
    vertices += i ? ",[1,1]" : "[1,1]";
    zeros += i ? ",[0,0]" : "[0,0]";
  }
  const std::string asset = R"("assets":[{"id":"path","layers":[)" +
                            ShapeLayer(R"({"ty":"sh","ks":{"k":{"c":true,"v":[)" + vertices +
                                       R"(],"i":[)" + zeros + R"(],"o":[)" + zeros + "]}}}") +
                            "]}],";
  for (const auto& [placements, error] :
       {std::pair{99, ""}, std::pair{100, "The Lottie exceeds the expanded path storage limit."}}) {
    std::string layers;
    for (int i = 0; i < placements; ++i) layers += std::string(i ? "," : "") + R"({"ty":0,"refId":"path"})";
    EXPECT_EQ(LayerImport(layers, asset).error, error) << placements;
  }

  const crl::platform::Json shape = [] {
    crl::platform::Json value;
    crl::platform::Json::Parse(R"({"v":[[0,0],[1,1]],"i":[[0,0],[0,0]],"o":[[0,0],[0,0]]})",
                               &value);
    return value;
  }();
  std::string error;
  std::uint64_t budget = 2 * 192 + 3 * 112 + 3 * 2 * 336;
  EXPECT_TRUE(ReserveLottiePathStorage(&budget, false, shape, 3, &error));
  EXPECT_EQ(budget, 0u);
  budget = 2 * 192 + 3 * 112 + 3 * 2 * 336;
  EXPECT_FALSE(ReserveLottiePathStorage(&budget, true, shape, 3, &error));
  EXPECT_EQ(error, "The Lottie exceeds the expanded path storage limit.");
}

TEST(LottieShapeTest, GradientsAndStrokes) {
  // From (0, 0) to (100, 50) on 200 x 100: fractions of the canvas.
  const std::string gradient =
      R"({"ty":"gf","t":1,"s":{"k":[0,0]},"e":{"k":[100,50]},"g":{"p":2,"k":{"k":[0,1,0,0,1,0,0,1,0,1,1,0.5]}}})";
  const LottieImportResult linear = LayerImport(ShapeLayer(kRect + "," + gradient));
  ASSERT_TRUE(LottieImportSucceeded(linear)) << linear.error;
  const auto& fill = Node(linear, "shape1").fill;
  EXPECT_EQ(fill.kind, GraphicPaintKind::LinearGradient);
  EXPECT_TRUE(fill.endX.IsUnkeyedAt(0.5));
  EXPECT_TRUE(fill.endY.IsUnkeyedAt(0.5));
  ASSERT_EQ(fill.stops.size(), 2u);
  EXPECT_TRUE(fill.stops[1].color.blue.IsUnkeyedAt(1.0));
  ASSERT_EQ(fill.opacityStops.size(), 2u);
  EXPECT_TRUE(fill.opacityStops[1].color.alpha.IsUnkeyedAt(0.5));

  struct Case {
    std::string g;
    std::vector<std::string> reports;
  } const cases[] = {
      {R"({"p":1,"k":{"k":[0,1,0,0,1,0,0,1]}})", {"gradient fills"}},
      {R"({"p":2.5,"k":{"k":[0,1,0,0,1,0,0,1]}})", {"malformed gradient stops", "gradient fills"}},
      {R"({"p":2,"k":{"k":[0,1,0]}})", {"malformed gradient stops", "gradient fills"}},
  };
  for (const Case& c : cases) {
    const LottieImportResult result = LayerImport(ShapeLayer(
        kRect + R"(,{"ty":"gf","s":{"k":[0,0]},"e":{"k":[1,1]},"g":)" + c.g + "}"));
    ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
    EXPECT_EQ(result.unsupportedFeatures, c.reports) << c.g;
    EXPECT_EQ(Node(result, "shape1").fill.kind, GraphicPaintKind::None);
  }
  // A failed gradient stroke keeps a solid stroke in the paint's current colour.
  const LottieImportResult stroke = LayerImport(ShapeLayer(
      kRect + R"(,{"ty":"gs","w":{"k":3},"s":{"k":[0,0]},"e":{"k":[1,1]},"g":{"p":1,"k":{"k":[0,1,1,1]}}})"));
  EXPECT_EQ(Node(stroke, "shape1").stroke.paint.kind, GraphicPaintKind::Solid);
  EXPECT_TRUE(Node(stroke, "shape1").stroke.width.IsUnkeyedAt(3));
  EXPECT_TRUE(Reports(stroke, "gradient strokes"));

  auto dash = [](const std::string& n) { return R"({"n":")" + n + R"(","v":{"k":4}})"; };
  struct DashCase {
    std::string entries;
    std::size_t pattern;
    bool refused;
  } const dashes[] = {
      {dash("d") + "," + dash("g") + "," + dash("o"), 2, false},
      {dash("g") + "," + dash("d"), 0, true},
      {dash("d") + "," + dash("o") + "," + dash("g"), 0, true},
      {R"({"n":"d","v":{"k":[1,2]}})", 0, true},
  };
  for (const DashCase& c : dashes) {
    const LottieImportResult result = LayerImport(ShapeLayer(
        kRect + R"(,{"ty":"st","c":{"k":[1,1,1]},"w":{"k":2},"lj":2,"lc":3,"ml":6,"d":[)" +
        c.entries + "]}"));
    ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
    const auto& s = Node(result, "shape1").stroke;
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.join, rhv::project::GraphicLineJoin::Round);
    EXPECT_EQ(s.cap, rhv::project::GraphicLineCap::Square);
    EXPECT_TRUE(s.miterLimit.IsUnkeyedAt(6));
    EXPECT_EQ(s.dashPattern.size(), c.pattern) << c.entries;
    EXPECT_TRUE(Reports(result, "stroke dashes and dash offset"));
    EXPECT_EQ(Reports(result, "invalid or oversized stroke dash array"), c.refused) << c.entries;
  }
}

std::string TextLayer(const std::string& document, const std::string& extra = {}) {
  return R"({"ty":5,"nm":"T","t":{)" + extra + R"("d":{"k":[{"t":0,"s":)" + document + "}]}}}";
}

TEST(LottieTextTest, DocumentsBecomeTextNodes) {
  const LottieImportResult result = LayerImport(TextLayer(
      R"({"t":"A\r\nB\rC","f":"Inter","s":40,"tr":50,"lh":2,"sz":[100,40],"ps":[10,20],"ls":5,)"
      R"("fc":[1,0,0,0.5],"sw":2,"sc":[0,0,1],"j":0})"));
  ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
  const GraphicNode& text = Node(result, "text1");
  EXPECT_EQ(text.parentId, "layer0");
  EXPECT_EQ(text.text, u"A\nB\nC");
  EXPECT_EQ(text.fontAssetId, "inter");
  EXPECT_TRUE(text.size.IsUnkeyedAt(40));
  EXPECT_TRUE(text.tracking.IsUnkeyedAt(2));
  EXPECT_TRUE(text.lineHeight.IsUnkeyedAt(0.1));
  EXPECT_TRUE(text.transform.positionX.IsUnkeyedAt(60));
  EXPECT_TRUE(text.transform.positionY.IsUnkeyedAt(35));
  EXPECT_TRUE(text.fill.color.alpha.IsUnkeyedAt(0.5));
  EXPECT_TRUE(text.stroke.enabled);
  EXPECT_TRUE(Reports(result, "text justification"));
  ASSERT_EQ(result.definition.fonts.size(), 1u);

  struct Case {
    std::string document;
    double size, lineHeight, boxWidth, boxHeight;
    bool fill, stroke;
  } const cases[] = {
      {R"({"t":"x","s":0,"lh":0})", 1, 1, 0, 0, false, false},
      {R"({"t":"x","sz":[300],"sw":2})", 96, 1, 0, 0, false, false},
      {R"({"t":"x","sz":[-10,50],"fc":[0,0,0]})", 96, 1, 0, 50, true, false},
  };
  for (const Case& c : cases) {
    const LottieImportResult one = LayerImport(TextLayer(c.document));
    ASSERT_TRUE(LottieImportSucceeded(one)) << one.error;
    const GraphicNode& node = Node(one, "text1");
    EXPECT_TRUE(node.size.IsUnkeyedAt(c.size)) << c.document;
    EXPECT_TRUE(node.lineHeight.IsUnkeyedAt(c.lineHeight)) << c.document;
    EXPECT_TRUE(node.boxWidth.IsUnkeyedAt(c.boxWidth)) << c.document;
    EXPECT_TRUE(node.boxHeight.IsUnkeyedAt(c.boxHeight)) << c.document;
    EXPECT_EQ(node.fill.kind == GraphicPaintKind::Solid, c.fill) << c.document;
    EXPECT_EQ(node.stroke.enabled, c.stroke) << c.document;
  }
}

TEST(LottieTextTest, DocumentKeyframesAndMissingDocuments) {
  const LottieImportResult keyed = LayerImport(
      R"({"ty":5,"t":{"d":{"k":[{"t":0,"s":{"t":"a"}},{"t":30,"s":{"t":"b"}},{"t":60,"s":{"t":"c"}}]}}})");
  ASSERT_TRUE(LottieImportSucceeded(keyed)) << keyed.error;
  EXPECT_EQ(Node(keyed, "text1").visibleFrom, std::nullopt);
  EXPECT_EQ(Node(keyed, "text1").visibleUntil, kLayerSecond);
  EXPECT_EQ(Node(keyed, "text2").visibleFrom, kLayerSecond);
  EXPECT_EQ(Node(keyed, "text2").visibleUntil, 2 * kLayerSecond);
  EXPECT_EQ(Node(keyed, "text3").visibleFrom, 2 * kLayerSecond);
  EXPECT_EQ(Node(keyed, "text3").visibleUntil, std::nullopt);
  EXPECT_EQ(LayerImport(R"({"ty":5,"t":{"d":{"k":[{"t":30,"s":{"t":"b"}},{"t":0,"s":{"t":"a"}}]}}})")
                .error,
            "A Lottie animated property's keyframes must have ordered numeric times.");
  EXPECT_EQ(LayerImport(R"({"ty":5,"t":{"d":{"k":[{"t":0,"s":{}},{"t":5,"s":3}]}}})").error,
            "Lottie text document keys must have ordered numeric times and document objects.");

  for (const std::string layer : {R"({"ty":5})", R"({"ty":5,"t":{"d":{"k":[]}}})"}) {
    const LottieImportResult empty = LayerImport(layer);
    ASSERT_TRUE(LottieImportSucceeded(empty)) << empty.error;
    EXPECT_EQ(NodeIds(empty), std::vector<std::string>{"layer0"});
    EXPECT_TRUE(Reports(empty, "text layers"));
  }
  const LottieImportResult animated = LayerImport(TextLayer(R"({"t":"x"})", R"("a":[{}],"p":{"m":1},)"));
  EXPECT_TRUE(Reports(animated, "text animators"));
  EXPECT_TRUE(Reports(animated, "text paths"));
}

TEST(LottieTextTest, FontsMatchByNormalisedNames) {
  EXPECT_EQ(NormalizeFontKey("Anton-Bold Italic"), "antonbolditalic");
  EXPECT_EQ(NormalizeFontFamilyKey(u"Archivo Black\u00e9"), "archivoblack");
  struct Case {
    std::string fonts;  // the "fonts" list entries
    std::string name;   // the document's "f"
    std::string fontId;
    std::vector<std::string> reports;
  } const cases[] = {
      {R"({"fName":"MyFont-BoldItalic","fFamily":"Archivo Black","fStyle":"Regular"})",
       "MyFont-BoldItalic", "archivo-black", {}},
      {R"({"fName":"MyFont-BoldItalic","fFamily":"Archivo Black"})", "my font bolditalic",
       "archivo-black", {}},
      {R"({"fName":"Inter-Bold","fStyle":"Bold"})", "Inter-Bold", "inter",
       {"font weight and style"}},
      {R"({"fName":"Nothing","fFamily":"Nowhere Sans"})", "Nothing", "inter",
       {"font substitutions"}},
  };
  for (const Case& c : cases) {
    const std::string twoTexts = TextLayer(R"({"t":"x","f":")" + c.name + R"("})") + "," +
                                 TextLayer(R"({"t":"y","f":")" + c.name + R"("})");
    const LottieImportResult result =
        LayerImport(twoTexts, R"("fonts":{"list":[)" + c.fonts + "]},");
    ASSERT_TRUE(LottieImportSucceeded(result)) << result.error;
    EXPECT_EQ(Node(result, "text1").fontAssetId, c.fontId) << c.fonts;
    EXPECT_EQ(result.unsupportedFeatures, c.reports) << c.fonts;
    EXPECT_EQ(result.definition.fonts.size(), 1u);
  }
}

}  // namespace
}  // namespace rhv::media
