#include "project/file/records/record_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/transitions/transition_catalog.h"
#include "project/file/testing/file_checks.h"
#include "project/records/mixed_string_hash.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ParseJson;

template <typename Record, typename Read>
bool ReadWithProject(Read read, const Json& value, Record* out, std::string* message) {
  Project project;
  return read(value, out, &project, message);
}

Bin BusyBin() {
  Bin bin;
  bin.id = 9;
  bin.name = u"Footage";
  bin.parentId = 1;
  bin.mediaIds = {5, 3, 5};
  bin.sequenceIds = {7};
  bin.childBinIds = {11};
  bin.iconOrder = {5, 11, 7, 3};
  bin.manualIconOrder = true;
  bin.freeformItems = {{5, -20, 35, FreeformItemSize::kLarge}, {7, 0, 0, FreeformItemSize::kSmall}};
  bin.freeformLayouts = {{u"Wide", {{5, 1, 2, FreeformItemSize::kMedium}}}, {u"Empty", {}}};
  bin.activeFreeformLayout = u"Wide";
  return bin;
}

TEST(BinEncoding, RoundTripsAndKeepsOrders) {
  auto read = [](const Json& v, Bin* out, std::string* m) {
    return ReadWithProject(ReadBin, v, out, m);
  };
  testing::ExpectRoundTrip(BusyBin(), WriteBin, read);
  Bin back;
  Project project;
  ASSERT_TRUE(ReadBin(ParseJson(WriteBin(BusyBin()).Dump()), &back, &project));
  EXPECT_EQ(back, BusyBin());
  EXPECT_EQ(project->lastIssuedId, 9u);
}

TEST(BinEncoding, DefaultsOfAbsentMembers) {
  Bin bin;
  Project project;
  ASSERT_TRUE(ReadBin(ParseJson(R"({"id": 4, "mediaIds": [5], "sequenceIds": [7],
                                    "childBinIds": [9]})"),
                      &bin, &project));
  EXPECT_EQ(bin.iconOrder, (std::vector<std::uint64_t>{9, 7, 5}));
  EXPECT_TRUE(bin.freeformItems.empty());
  EXPECT_TRUE(bin.freeformLayouts.empty());
  EXPECT_TRUE(bin.activeFreeformLayout.empty());
  EXPECT_EQ(bin.parentId, 0u);
  FreeformItem item;
  ASSERT_TRUE(ReadFreeformItem(ParseJson(R"({"itemId": 4, "x": -20, "y": 35})"), &item));
  EXPECT_EQ(item, (FreeformItem{4, -20, 35, FreeformItemSize::kMedium}));
  EXPECT_EQ(
      WriteFreeformItem({4, 0, 0, static_cast<FreeformItemSize>(7)}).Member("size").StringOr(""),
      "medium");
}

TEST(BinEncoding, RefusesInOrder) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a bin object."},
      {R"({"mediaIds": [], "sequenceIds": [], "childBinIds": []})", "A bin has an invalid id."},
      {R"({"id": -2})", "A bin has a negative id, which is not an id."},
      {R"({"id": 2, "parentId": 281474976710657})",
       "A bin parent has an id outside the range a project can hold."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": []})", "Bin references must be arrays."},
      {R"({"id": 2, "mediaIds": [3, 0], "sequenceIds": [], "childBinIds": []})",
       "A bin contains an invalid reference."},
      {R"({"id": 2, "mediaIds": [3, "x"], "sequenceIds": [], "childBinIds": []})",
       "A bin contains an invalid reference."},
      {R"({"id": 2, "mediaIds": [-3], "sequenceIds": [], "childBinIds": []})",
       "A bin reference has a negative id, which is not an id."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [], "iconOrder": null})",
       "Bin references must be arrays."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [], "freeformItems": {}})",
       "Freeform items must be an array."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [],
           "freeformItems": [{"itemId": 4, "x": 2147483648}]})",
       "A Freeform item contains invalid metadata."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [],
           "freeformItems": [{"itemId": 4, "size": "Large"}]})",
       "A Freeform item contains invalid metadata."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [],
           "freeformItems": [{"x": 1}]})",
       "A Freeform item contains invalid metadata."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [], "freeformItems": [3]})",
       "Expected a Freeform item object."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [], "freeformLayouts": 1})",
       "Freeform layouts must be an array."},
      {R"({"id": 2, "mediaIds": [], "sequenceIds": [], "childBinIds": [],
           "freeformLayouts": [{"name": "x"}]})",
       "A Freeform layout is invalid."},
  };
  for (const Case& c : cases) {
    Bin out = BusyBin();
    Project project;
    const std::uint64_t counter = project->lastIssuedId;
    std::string message;
    EXPECT_FALSE(ReadBin(ParseJson(c.text), &out, &project, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(out, BusyBin());
    EXPECT_EQ(project->lastIssuedId, counter);
  }
}

TEST(MarkerEncoding, ReadsWritesAndRefuses) {
  Marker beat{4, 100, 20, u"Drop", u"Loud", 3, MarkerKind::Beat};
  testing::ExpectRoundTrip(beat, WriteMarker, ReadMarker);
  EXPECT_FALSE(WriteMarker(Marker()).Contains("kind"));
  struct Case {
    const char* text;
    bool ok;
    MarkerKind kind;
    const char* message;
  };
  const Case cases[] = {
      {R"({"time": 0, "duration": 0})", true, MarkerKind::Editorial, ""},
      {R"({"kind": "Beat"})", true, MarkerKind::Editorial, ""},
      {R"({"kind": "editorial"})", true, MarkerKind::Editorial, ""},
      {R"({"kind": "beat", "id": null})", true, MarkerKind::Beat, ""},
      {R"({"id": -2})", false, MarkerKind::Editorial,
       "A marker has a negative id, which is not an id."},
      {R"({"duration": -1})", false, MarkerKind::Editorial,
       "A marker contains an invalid time range."},
      {R"({"time": -1})", false, MarkerKind::Editorial, "A marker contains an invalid time range."},
      {"7", false, MarkerKind::Editorial, "Expected a marker object."},
  };
  for (const Case& c : cases) {
    Marker marker = beat;
    std::string message;
    EXPECT_EQ(ReadMarker(ParseJson(c.text), &marker, &message), c.ok) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    if (c.ok) {
      EXPECT_EQ(marker.kind, c.kind) << c.text;
      EXPECT_EQ(marker.id, 0u);
    } else {
      EXPECT_EQ(marker.name, u"Drop");
    }
  }
}

CaptionStyle BusyStyle() {
  CaptionStyle style;
  style.id = 21;
  style.name = u"Loud";
  style.look.text = u"Caption";
  style.fontSizeFraction = 0.05;
  style.placement.anchor = CaptionAnchor::Custom;
  style.placement.sideMarginFraction = 0.02;
  style.placement.customX = 0.3;
  style.highlight.enabled = true;
  style.highlight.attack = 0;
  style.window = CaptionWindow::Run;
  style.runWords = 6;
  style.textCase = CaptionCasing::TitleCase;
  return style;
}

std::string StyleText(const std::string& members) {
  return R"({"id": 3, "look": {})" + (members.empty() ? "" : ", " + members) + "}";
}

TEST(CaptionStyleEncoding, RoundTripsAndReadsDefaults) {
  auto read = [](const Json& v, CaptionStyle* out, std::string* m) {
    return ReadWithProject(ReadCaptionStyle, v, out, m);
  };
  testing::ExpectRoundTrip(BusyStyle(), WriteCaptionStyle, read);
  CaptionStyle simple;
  simple.id = 2;
  testing::ExpectRoundTrip(simple, WriteCaptionStyle, read);
  const Json plain = WriteCaptionStyle(simple);
  for (const char* absent : {"highlight", "window", "runWords", "textCase"})
    EXPECT_FALSE(plain.Contains(absent)) << absent;
  EXPECT_FALSE(plain.Member("placement").Contains("sideMarginFraction"));

  struct Case {
    std::string text;
    std::function<void(const CaptionStyle&)> check;
  };
  const Case cases[] = {
      {StyleText(""),
       [](const CaptionStyle& s) {
         EXPECT_EQ(s.placement.marginFraction, 0.1);
         EXPECT_EQ(s.highlight.attack, 21168000000);
         EXPECT_FALSE(s.builtIn);
       }},
      {StyleText(R"("runWords": 1)"), [](const CaptionStyle& s) { EXPECT_EQ(s.runWords, 2); }},
      {StyleText(R"("runWords": 20)"), [](const CaptionStyle& s) { EXPECT_EQ(s.runWords, 8); }},
      {StyleText(R"("window": "")"),
       [](const CaptionStyle& s) { EXPECT_EQ(s.window, CaptionWindow::Line); }},
      {StyleText(R"("highlight": {"comingOpacity": 1.5, "spokenScale": 0, "attack": -5})"),
       [](const CaptionStyle& s) {
         EXPECT_EQ(s.highlight.comingOpacity, 1.0);
         EXPECT_EQ(s.highlight.spokenScale, 0.01);
         EXPECT_EQ(s.highlight.attack, 0);
       }},
      {StyleText(R"("placement": {"sideMarginFraction": -1})"),
       [](const CaptionStyle& s) { EXPECT_EQ(s.placement.sideMarginFraction, -1.0); }},
      {StyleText(R"("look": {"animation": {"enabled": true, "preset": "marquee"}})"),
       [](const CaptionStyle& s) {
         EXPECT_EQ(s.look.animation.preset, TitleAnimationType::Still);
         EXPECT_FALSE(s.look.animation.enabled);
       }},
  };
  for (const Case& c : cases) {
    CaptionStyle style;
    Project project;
    std::string message;
    ASSERT_TRUE(ReadCaptionStyle(ParseJson(c.text), &style, &project, &message)) << message;
    EXPECT_EQ(project->lastIssuedId, 3u);
    c.check(style);
  }
}

TEST(CaptionStyleEncoding, RefusesInOrder) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a caption style object."},
      {R"({"look": {}})", "A caption style has no id."},
      {R"({"id": -1})", "A caption style has a negative id, which is not an id."},
      {R"({"id": 3})", "Expected a title object."},
      {StyleText(R"("placement": {"anchor": "middle"})"),
       "A caption style has an unknown placement anchor."},
      {StyleText(R"("placement": 3)"), "A caption style placement must be an object."},
      {StyleText(R"("highlight": [])"), "A caption style highlight must be an object."},
      {StyleText(R"("highlight": {"spokenFill": 1})"), "Expected a color object."},
      {StyleText(R"("window": "Word")"), "A caption style has an unknown window."},
      {StyleText(R"("textCase": "Uppercase")"), "A caption style has an unknown text case."},
  };
  for (const Case& c : cases) {
    CaptionStyle out = BusyStyle();
    Project project;
    std::string message;
    EXPECT_FALSE(ReadCaptionStyle(ParseJson(c.text), &out, &project, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(out.name, u"Loud");
  }
}

Transition Smart(const std::string& package) {
  Transition transition = MakeTransition(kSmartTransition, 30);
  transition.package = package;
  transition.packageVersion = 2;
  transition.packageSeed = 77;
  transition.params = TransitionParamsFor(kSmartTransition, package);
  transition.cutPoint = 100;
  transition.duration = 50;
  return transition;
}

TEST(TransitionEncoding, RoundTripsAndDefaults) {
  auto read = [](const Json& v, Transition* out, std::string* m) {
    return ReadWithProject(ReadTransition, v, out, m);
  };
  Transition dissolve = MakeTransition(0, 12);
  dissolve.cutPoint = 1000;
  dissolve.duration = 250;
  dissolve.alignment = TransitionAlignment::EndAtCut;
  dissolve.outgoingClipId = 4;
  dissolve.incomingClipId = 5;
  dissolve.soundId = "whoosh";
  dissolve.freeze = true;
  dissolve.freezePhase = 0.25;
  testing::ExpectRoundTrip(dissolve, WriteTransition, read);
  testing::ExpectRoundTrip(Smart(BuiltinTransitions().front().id), WriteTransition, read);

  Transition plain;
  Project project;
  ASSERT_TRUE(ReadTransition(
      ParseJson(R"({"id": 3, "type": "crossDissolve", "duration": 10, "packageVersion": 5})"),
      &plain, &project));
  EXPECT_EQ(plain.alignment, TransitionAlignment::Centered);
  EXPECT_EQ(plain.freezePhase, 0.5);
  EXPECT_EQ(plain.packageVersion, 0);
  EXPECT_EQ(project->lastIssuedId, 3u);
  const Json written = WriteTransition(plain);
  EXPECT_FALSE(written.Contains("freeze"));
  EXPECT_FALSE(written.Contains("freezePhase"));
  EXPECT_FALSE(written.Contains("package"));

  // A smart transition without a seed gets the mixed hash of package, id and cut point.
  Transition seeded;
  ASSERT_TRUE(ReadTransition(ParseJson(R"({"id": 8, "type": "smartTransition", "duration": 5,
                                           "cutPoint": 40, "package": "mystery"})"),
                             &seeded, &project));
  EXPECT_EQ(seeded.packageSeed, MixedStringHash("mystery", 8, 40));
  EXPECT_EQ(seeded.packageVersion, 1);
  // An unknown package keeps every named parameter of the file, ranged to hold its value.
  Transition unknown;
  ASSERT_TRUE(ReadTransition(
      ParseJson(R"({"id": 9, "type": "smartTransition", "duration": 5, "package": "mystery",
                    "params": [{"name": "Glow", "value": {"constant": 3.5}}, {"name": ""}]})"),
      &unknown, &project));
  ASSERT_EQ(unknown.params.size(), 1u);
  EXPECT_EQ(unknown.params[0].maximum, 3.5);
  EXPECT_EQ(unknown.params[0].minimum, 0.0);
  EXPECT_EQ(unknown.params[0].defaultValue, 3.5);
  // A known package ignores names it does not define.
  Transition known;
  const std::string id = BuiltinTransitions().front().id;
  ASSERT_TRUE(ReadTransition(
      ParseJson(R"({"id": 10, "type": "smartTransition", "duration": 5, "package": ")" + id +
                R"(", "params": [{"name": "Nope", "value": {}}]})"),
      &known, &project));
  EXPECT_EQ(known.params.size(), TransitionParamsFor(kSmartTransition, id).size());
}

TEST(TransitionEncoding, RefusesInOrder) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"5", "Expected a transition object."},
      {R"({"id": -1, "type": "crossDissolve"})",
       "A transition has a negative id, which is not an id."},
      {R"({"id": 0, "type": "crossDissolve", "duration": 5})",
       "A transition has an invalid id, type, or alignment."},
      {R"({"id": 1, "type": "CrossDissolve", "duration": 5})",
       "A transition has an invalid id, type, or alignment."},
      {R"({"id": 1, "type": "crossDissolve", "alignment": "start", "duration": 5})",
       "A transition has an invalid id, type, or alignment."},
      {R"({"id": 1, "type": "crossDissolve", "freeze": 1, "duration": 5})",
       "Transition freeze settings have invalid types."},
      {R"({"id": 1, "type": "crossDissolve", "freezePhase": "0.5", "duration": 5})",
       "Transition freeze settings have invalid types."},
      {R"({"id": 1, "type": "crossDissolve", "freezePhase": 1.5, "duration": 5})",
       "A frozen transition needs a video transition and a phase from 0 to 1."},
      {R"({"id": 1, "type": "constantPower", "freeze": true, "duration": 5})",
       "A frozen transition needs a video transition and a phase from 0 to 1."},
      {R"({"id": 1, "type": "crossDissolve", "duration": 0})",
       "A transition contains an invalid time range."},
      {R"({"id": 1, "type": "crossDissolve", "duration": 5, "cutPoint": -1})",
       "A transition contains an invalid time range."},
      {R"({"id": 1, "type": "crossDissolve", "duration": 5, "params": {}})",
       "Transition parameters must be an array."},
      {R"({"id": 1, "type": "smartTransition", "duration": 5, "package": "x",
           "params": [{"name": "A"}]})",
       "Expected a curve object."},
  };
  for (const Case& c : cases) {
    Transition out = Smart("keep");
    Project project;
    std::string message;
    EXPECT_FALSE(ReadTransition(ParseJson(c.text), &out, &project, &message)) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(out.package, "keep");
  }
  EXPECT_EQ(TransitionAlignmentKey(static_cast<TransitionAlignment>(5)), "centered");
}

}  // namespace
}  // namespace rhv::project
