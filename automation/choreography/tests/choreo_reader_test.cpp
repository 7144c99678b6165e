#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "automation/choreography/choreo_document.h"
#include "platform/testing/temp_folder.h"

namespace crl::ui::choreo {
namespace {

ReadResult Read(const std::string& text, const PropOverrides& overrides = {},
                const std::vector<std::string>& includes = {}) {
  return ReadText(text, overrides, includes);
}

const Cue& FirstCue(const ReadResult& result) {
  static const Cue none;
  return result.document.cues.empty() ? none : result.document.cues.front();
}

TEST(ChoreoReader, DocumentLevelErrorsAreExactSentences) {
  const struct {
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"[]", {"a choreography is a JSON object"}},
      {R"({"version":2,"cues":[{"hold":1}]})", {"version 2 is not a version this build reads"}},
      {R"({"cues":[]})", {"a choreography with no cues performs nothing"}},
      {R"({})", {"a choreography with no cues performs nothing"}},
      {R"({"setup":[{"show":"panel:a"}],"cues":[7]})",
       {"a cue must be an object", "a choreography with no cues performs nothing"}},
      {R"({"cues":[{"use":"missing"},{"nothing":1},{"hold":1}]})",
       {"no def named missing", "a cue names no verb"}},
      {R"({"cues":[{"lift":"a","ease":"spring_settle","preset":"","enter":"zoom"}]})",
       {"unrecognized ease", "unrecognized preset", "unrecognized entrance"}},
      {R"({"defs":{"loop":{"cues":[{"use":"loop"}]}},"cues":[{"use":"loop"}]})",
       {"def loop expands into itself"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    const ReadResult result = Read(test.text);
    EXPECT_EQ(result.errors, test.errors);
    EXPECT_FALSE(result.ok);
  }
  const ReadResult broken = Read("{");
  ASSERT_EQ(broken.errors.size(), 1u);
  EXPECT_EQ(broken.errors[0].rfind("not valid JSON: ", 0), 0u);
  EXPECT_TRUE(Read(R"({"version":"2","cues":[{"hold":1}]})").ok);
}

TEST(ChoreoReader, HeaderValuesAndRates) {
  const ReadResult result = Read(
      R"({"app":"rhv","canvas":{"width":1280},"fps":29.97,"shutter":0.5,"cues":[{"hold":1}]})");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.document.app, "rhv");
  EXPECT_EQ(result.document.canvasWidth, 1280);
  EXPECT_EQ(result.document.canvasHeight, 1080);
  EXPECT_EQ(result.document.fps, (Rational{30000, 1001}));
  EXPECT_EQ(result.document.samples, 6);
  const struct {
    double fps;
    Rational rate;
  } rates[] = {{23.976, {24000, 1001}}, {59.94, {60000, 1001}}, {30.004, {30, 1}}, {0, {60, 1}},
               {-5, {60, 1}},           {24.5, {25, 1}}};
  for (const auto& test : rates)
    EXPECT_EQ(FpsToRational(test.fps), test.rate) << test.fps;
  EXPECT_EQ(Read(R"({"fps":"30","cues":[{"hold":1}]})").document.fps, (Rational{60, 1}));
}

TEST(ChoreoReader, CueValuesFollowTheirForms) {
  const struct {
    std::string cue;
    std::function<void(const Cue&)> check;
  } cases[] = {
      {R"({"hold":"48f"})", [](const Cue& c) { EXPECT_DOUBLE_EQ(c.duration, 0.8); }},
      {R"({"lift":"a","for":"1.5s"})", [](const Cue& c) { EXPECT_DOUBLE_EQ(c.duration, 1.5); }},
      {R"({"lift":"a","at":true})",
       [](const Cue& c) {
         EXPECT_EQ(c.placement, Placement::At);
         EXPECT_EQ(c.at, 0);
       }},
      {R"({"hide":"a","lift":"b"})",
       [](const Cue& c) {
         EXPECT_EQ(c.verb, Verb::Lift);
         EXPECT_EQ(c.targets, std::vector<std::string>{"b"});
       }},
      {R"({"lift":"a","ease":"ease_out"})",
       [](const Cue& c) {
         EXPECT_TRUE(c.hasEase);
         EXPECT_EQ(c.ease.curve, platform::Easing::EaseOut);
       }},
      {R"({"lift":"a","ease":[0.1,0.2,0.3,0.4]})",
       [](const Cue& c) { EXPECT_EQ(c.ease.kind, EaseKind::Bezier); }},
      {R"({"lift":"a","ease":{"spring":{"response":0.3}}})",
       [](const Cue& c) {
         EXPECT_EQ(c.ease.kind, EaseKind::Spring);
         EXPECT_FLOAT_EQ(c.ease.response, 0.3f);
         EXPECT_FLOAT_EQ(c.ease.damping, 0.82f);
       }},
      {R"({"lift":"a","preset":"punch_in"})",
       [](const Cue& c) { EXPECT_EQ(c.entrance, Entrance::PunchIn); }},
      {R"({"lift":"a","opacity":"50%","scale":"$big","x":true})",
       [](const Cue& c) {
         ASSERT_EQ(c.channels.size(), 3u);
         EXPECT_EQ(c.channels[0].channel, Channel::Opacity);
         EXPECT_DOUBLE_EQ(c.channels[0].value, 0.5);
         EXPECT_DOUBLE_EQ(c.channels[1].value, 0.0);  // channel values take no props
         EXPECT_DOUBLE_EQ(c.channels[2].value, 1.0);
       }},
      {R"({"dim":"0.4"})",
       [](const Cue& c) {
         EXPECT_TRUE(c.hasValue);
         EXPECT_DOUBLE_EQ(c.value, 0.4);
         EXPECT_EQ(c.targets, std::vector<std::string>{"scrim"});
       }},
      {R"({"dim":"$dark"})", [](const Cue& c) { EXPECT_DOUBLE_EQ(c.value, 0.3); }},
      {R"({"camera":{"anchor":"$panel"}})",
       [](const Cue& c) {
         EXPECT_FALSE(c.hasValue);
         EXPECT_EQ(c.argument, "panel:timeline");
         EXPECT_EQ(c.targets, std::vector<std::string>{"camera"});
       }},
      {R"({"lift":["a","b"],"stagger":{"every":"2f","order":"center-out"}})",
       [](const Cue& c) {
         EXPECT_DOUBLE_EQ(c.stagger, 1.0 / 30);
         EXPECT_EQ(c.staggerOrder, StaggerOrder::CenterOut);
       }},
      {R"({"lift":"a","stagger":"0.5"})", [](const Cue& c) { EXPECT_EQ(c.stagger, 0); }},
      {R"({"type":"","text":"$$panel and $"})",
       [](const Cue& c) { EXPECT_EQ(c.payload, "$panel:timeline and $"); }},
      {R"({"call":"run","arguments":{"b":1,"a":[2]}})",
       [](const Cue& c) { EXPECT_EQ(c.payload, R"({"a":[2],"b":1})"); }},
      {R"({"lift":"a","revealFrom":"Top","center":"yes"})",
       [](const Cue& c) {
         EXPECT_FALSE(c.hasRevealFrom);
         EXPECT_TRUE(c.center);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.cue);
    const ReadResult result =
        Read(R"({"fps":60,"props":{"dark":"0.3","panel":"panel:timeline","big":"2"},"cues":[)" +
             test.cue + "]}");
    ASSERT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors[0]);
    test.check(FirstCue(result));
  }
  EXPECT_DOUBLE_EQ(FirstCue(Read(R"({"fps":24,"cues":[{"lift":"a","for":"48f"}]})")).duration, 2.0);
}

TEST(ChoreoReader, PropsDefsAndIncludesLayerInOrder) {
  const std::string include = R"({"defs":{"pop":{"cues":[{"lift":"$who"}]},"old":{"cues":[]}}})";
  const ReadResult result =
      Read(R"({"props":{"who":"file","n":2},"defs":{"old":{"cues":[{"hide":"$n"}]}},)"
           R"("cues":[{"use":"pop","who":"$who-use","at":5},{"use":"old"},{"lift":"$who"}]})",
           {{"who", "override"}}, {include, "not json"});
  ASSERT_TRUE(result.ok) << result.errors[0];
  const std::vector<Cue>& cues = result.document.cues;
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_TRUE(cues[0].isGroup);
  EXPECT_EQ(cues[0].placement, Placement::After);  // a use ignores its timing keys
  EXPECT_EQ(cues[0].children[0].targets, std::vector<std::string>{"override-use"});
  EXPECT_EQ(cues[1].children[0].targets, std::vector<std::string>{"2"});  // the document's def wins
  EXPECT_EQ(cues[2].targets, std::vector<std::string>{"override"});
}

TEST(ChoreoReader, FilesResolveIncludesBesideTheDocument) {
  platform::testing::TempFolder folder("crl-choreo");
  std::ofstream(folder / "shared.json") << R"({"defs":{"pop":{"cues":[{"lift":"a"}]}}})";
  std::ofstream(folder / "take.choreo.json")
      << R"({"include":["shared.json","missing.json"],"cues":[{"use":"pop"},{"nothing":0}]})";
  const ReadResult result = ReadFile(folder / "take.choreo.json", {});
  EXPECT_EQ(result.errors, (std::vector<std::string>{
                               "a cue names no verb",
                               "cannot read include " + (folder / "missing.json").string()}));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.document.cues.size(), 1u);
  EXPECT_EQ(ReadFile(folder / "none.json", {}).errors,
            std::vector<std::string>{"cannot read " + (folder / "none.json").string()});
}

TEST(ChoreoReader, ADefThatMultipliesItselfIsRefusedInBoundedWork) {
  const ReadResult result =
      Read(R"({"defs":{"x":{"cues":[{"use":"x"},{"use":"x"},{"use":"x"},{"use":"x"}]}},)"
           R"("cues":[{"use":"x"}]})");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(std::find(result.errors.begin(), result.errors.end(),
                      "the choreography expands into more than 65536 cues"),
            result.errors.end());
}

TEST(ChoreoReader, NamesAndTheSchema) {
  bool found = false;
  EXPECT_EQ(ParseChannel("rotation", &found), Channel::Rotation);
  EXPECT_TRUE(found);
  EXPECT_EQ(ParseChannel("Rotation", &found), Channel::Opacity);
  EXPECT_FALSE(found);
  EXPECT_EQ(ParseEntrance("slide_out", &found), Entrance::SlideOut);
  EXPECT_EQ(EntranceName(Entrance::PunchIn), "punch-in");
  double value = 0;
  EXPECT_TRUE(ParseNumberText(" 2.5 \t", &value));
  EXPECT_FALSE(ParseNumberText("2.5x", &value));
  EXPECT_FALSE(ParseNumberText("", &value));
  platform::Json schema;
  ASSERT_TRUE(platform::Json::Parse(SchemaJson(), &schema));
  EXPECT_EQ(schema.Member("verbs").Size(), 21u);
  EXPECT_EQ(schema.Member("presets").Size(), 10u);
  EXPECT_EQ(schema.Member("presets").Item(0).StringOr(""), "pop");
  EXPECT_NE(schema.Member("notes").StringOr("").find("\"144f\""), std::string::npos);
}

}  // namespace
}  // namespace crl::ui::choreo
