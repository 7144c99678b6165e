#include "project/commands/graphic_sounds/graphic_sound_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/edits.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::command_detail {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::CommandPointer;
using testing::EditCase;
using testing::Frames;
using testing::kSecond;
using testing::Span;
using testing::TimelineProject;
using testing::WithHistory;

// A hit of one second whose moment is half a second in; a tick of a tenth of a second; a key
// click of a twentieth; a long key of one second.
const bool kRegistered = RegisterGraphicSounds({
    {"gs_hit", u"Hit", u"/sounds/gs_hit.wav", 48000, 2, 48000, 24000},
    {"gs_tick", u"Tick", u"/sounds/gs_tick.wav", 48000, 2, 4800, 0},
    {"gs_key", u"Key", u"/sounds/gs_key.wav", 48000, 2, 2400, 0},
    {"gs_long", u"Long key", u"/sounds/gs_long.wav", 48000, 2, 48000, 0},
});

GraphicParameter Parameter(std::string id, GraphicParameterKind kind) {
  GraphicParameter parameter;
  parameter.label = std::u16string(id.begin(), id.end());
  parameter.id = std::move(id);
  parameter.type = kind;
  parameter.defaultValue.type = kind;
  return parameter;
}

GraphicSoundCue Cue(std::string id, std::string soundId, std::string parameterId,
                    std::int64_t eventTime, double gainDb) {
  GraphicSoundCue cue;
  cue.name = std::u16string(id.begin(), id.end());
  cue.id = std::move(id);
  cue.soundId = std::move(soundId);
  cue.parameterId = std::move(parameterId);
  cue.eventTime = eventTime;
  cue.gainDb = gainDb;
  return cue;
}

// Four seconds, with a hit tied to the sound parameter "hit" at 1 s and a fixed tick at 3 s.
GraphicDefinition LowerThird() {
  GraphicDefinition definition;
  definition.presetId = "lower-third";
  definition.sourceHash = std::string(64, 'd');
  definition.name = u"Lower Third";
  definition.defaultDuration = 4 * kSecond;
  GraphicParameter hit = Parameter("hit", GraphicParameterKind::Sound);
  hit.defaultValue.sound = "gs_hit";
  definition.parameters = {hit};
  definition.sounds = {Cue("in", "gs_hit", "hit", kSecond, -6.0),
                       Cue("out", "gs_tick", "", 3 * kSecond, 0.0)};
  return definition;
}

// The typed package: one line node, typed over `seconds`, whose words the parameter "line"
// binds; its one cue is the key sound.
GraphicDefinition WriterCard(std::u16string text, double seconds, std::string keySound) {
  GraphicDefinition definition;
  definition.presetId = std::string(kWriterCardPreset);
  definition.sourceHash = std::string(64, 'e');
  GraphicFontAsset font;
  font.id = "type";
  font.family = u"Space Mono";
  font.assetPath = "bundled://fonts/SpaceMono/SpaceMono-Regular.ttf";
  font.sha256 = std::string(64, 'f');
  font.licenseId = "OFL-1.1";
  font.copyright = "Copyright the Space Mono authors";
  font.sourceUrl = "https://example.org/space-mono";
  font.supportedScripts = {"Latn"};
  definition.fonts = {font};
  definition.name = u"Writer Card";
  definition.defaultDuration = 4 * kSecond;
  GraphicParameter line = Parameter("line", GraphicParameterKind::Text);
  line.defaultValue.text = std::move(text);
  definition.parameters = {line};
  GraphicNode node;
  node.id = "n1";
  node.kind = GraphicNodeKind::Text;
  node.name = u"line";
  node.fontAssetId = "type";
  node.typewriter = true;
  node.typewriterDuration = Curve(seconds);
  node.suffix = u"|";
  definition.nodes = {node};
  definition.bindings = {{"line", "n1", "text", 1.0, 0.0}};
  definition.sounds = {Cue("key", std::move(keySound), "", 0, -3.0)};
  return definition;
}

// A graphic on V2 over frames 50 to 150 (2 s to 6 s) of the definition.
struct GraphicProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t graphic = 0;

  explicit GraphicProject(GraphicDefinition definition = LowerThird()) {
    v2 = AddTrack(TrackKind::Video);
    const std::uint64_t definitionId = project.AddGraphicDefinition(std::move(definition)).id;
    graphic = Place(v2, ClipKind::Graphic, 50, 100);
    Modify(graphic, [definitionId](Clip& clip) {
      clip.sourceId = 0;
      clip.graphic.definitionId = definitionId;
    });
  }
  void Override(std::string parameterId, GraphicParameterValue value) {
    Modify(graphic, [&](Clip& clip) { clip.graphic.overrides.push_back({parameterId, value}); });
  }
};

struct TypedProject : GraphicProject {
  TypedProject() : GraphicProject(WriterCard(std::u16string(100, u'x'), 1.0, "gs_key")) {}
};

CommandPointer Sync(std::uint64_t sequenceId, std::uint64_t graphicClipId) {
  return std::make_unique<ProjectEdit>(
      u"Sounds",
      [sequenceId, graphicClipId](Project& project) {
        SyncGraphicSounds(project, *project.MutableSequence(sequenceId), graphicClipId);
        return EditResult::Applied;
      },
      true);
}

// Every clip the graphic hosts: its audio track's place, span, cue and gain, and whether it is
// linked to the graphic; then whether the graphic says it has sound on a track.
using Hosted = std::tuple<std::size_t, Span, std::string, double, bool>;
std::pair<std::vector<Hosted>, bool> HostedSounds(const GraphicProject& d) {
  const Clip& graphic = *d.FindClip(d.graphic);
  std::vector<Hosted> hosted;
  const std::vector<Track>& tracks = d.Seq().TracksOfKind(TrackKind::Audio);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    for (const ClipHandle& clip : *tracks[i]->clips) {
      if (clip->graphicHostId != d.graphic) continue;
      hosted.emplace_back(i, Span{clip->timelineStart, clip->timelineDuration}, clip->graphicCueId,
                          clip->audio.gainDb.constant,
                          graphic.linkGroupId != 0 && clip->linkGroupId == graphic.linkGroupId);
    }
  }
  return {hosted, graphic.graphicAudioOnTrack};
}

const Span kHitAt3s{kSecond * 5 / 2, kSecond};
const Span kTickAt5s{5 * kSecond, kSecond / 10};
const Span kTickAt3s{3 * kSecond, kSecond / 10};
const auto kHosted = [](const auto& d) { return HostedSounds(d); };
const auto kSyncIt = [](const auto& d) { return Sync(d.sequenceId, d.graphic); };

GraphicParameterValue SoundValue(std::string sound) {
  GraphicParameterValue value;
  value.type = GraphicParameterKind::Sound;
  value.sound = std::move(sound);
  return value;
}

const EditCase<GraphicProject> kCases[] = {
    {"every cue inside the graphic sounds, linked to it", kSyncIt,
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kHitAt3s, "in", -6.0, true},
                                                    {0, kTickAt5s, "out", 0.0, true}},
                                true}}},
    {"a graphic trimmed past a cue leaves that cue out",
     [](auto& d) {
       d.Modify(d.graphic, [](Clip& clip) {
         clip.sourceIn = 2 * kSecond;
         clip.UpdateTimelineDuration(testing::kFps25);
       });
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kTickAt3s, "out", 0.0, true}}, true}}},
    {"a sync offset past a cue's time leaves that cue out",
     [](auto& d) {
       d.Modify(d.graphic, [](Clip& clip) { clip.graphic.syncOffset = 2 * kSecond; });
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kTickAt3s, "out", 0.0, true}}, true}}},
    {"a cue tied to a parameter plays the graphic's own sound for it",
     [](auto& d) {
       d.Override("hit", SoundValue("gs_tick"));
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kTickAt3s, "in", -6.0, true},
                                                    {0, kTickAt5s, "out", 0.0, true}},
                                true}}},
    {"a sound the program lacks is left out",
     [](auto& d) {
       d.Override("hit", SoundValue("gs_none"));
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kTickAt5s, "out", 0.0, true}}, true}}},
    {"a cue whose sound would overlap a clip goes on a new track",
     [](auto& d) {
       d.Place(d.audioTrackId, ClipKind::Audio, 60, 30);
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{0, kTickAt5s, "out", 0.0, true},
                                                    {1, kHitAt3s, "in", -6.0, true}},
                                true}}},
    {"earlier sounds go, from locked tracks too, and new ones avoid the locked track",
     [](auto& d) {
       const std::uint64_t old = d.Place(d.audioTrackId, ClipKind::Audio, 0, 10);
       d.Modify(old, [&](Clip& clip) { clip.graphicHostId = d.graphic; });
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{{1, kHitAt3s, "in", -6.0, true},
                                                    {1, kTickAt5s, "out", 0.0, true}},
                                true}}},
    {"a graphic whose cues all fall outside it has no sound on a track",
     [](auto& d) {
       d.Modify(d.graphic, [](Clip& clip) { clip.graphic.syncOffset = 5 * kSecond; });
       const std::uint64_t old = d.Place(d.audioTrackId, ClipKind::Audio, 0, 10);
       d.Modify(old, [&](Clip& clip) { clip.graphicHostId = d.graphic; });
       d.Modify(d.graphic, [](Clip& clip) { clip.graphicAudioOnTrack = true; });
       return kSyncIt(d);
     },
     Applies{kHosted, std::pair{std::vector<Hosted>{}, false}}},
};

TEST(GraphicSoundSyncTest, Cases) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kCases);
}

TEST(GraphicSoundSyncTest, SoundParametersAndLockedHostedSounds) {
  const GraphicDefinition plain = LowerThird();
  const GraphicDefinition typed = WriterCard(u"abc", 1.0, "gs_key");
  const struct {
    const GraphicDefinition* definition;
    GraphicParameter parameter;
    bool sound;
  } cases[] = {
      {&plain, Parameter("hit", GraphicParameterKind::Sound), true},
      {&plain, Parameter("line", GraphicParameterKind::Text), false},
      {&typed, Parameter("line", GraphicParameterKind::Text), true},
      {&typed, Parameter("type-duration", GraphicParameterKind::Number), true},
      {&typed, Parameter("typewriter", GraphicParameterKind::Toggle), true},
      {&typed, Parameter("color", GraphicParameterKind::Color), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSoundParameter(*c.definition, c.parameter), c.sound) << c.parameter.id;
  }

  WithHistory<GraphicProject> d;
  ASSERT_EQ(d.Execute(Sync(d.sequenceId, d.graphic)), crl::kCommandApplied);
  EXPECT_FALSE(HostedSoundOnLockedTrack(d.Seq(), d.graphic));
  d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
  EXPECT_TRUE(HostedSoundOnLockedTrack(d.Seq(), d.graphic));
  EXPECT_FALSE(HostedSoundOnLockedTrack(d.Seq(), d.clipId));
}

std::int64_t TypingTicks(double seconds) {
  return static_cast<std::int64_t>(std::round(seconds * static_cast<double>(kSecond)));
}

TEST(GraphicSoundSyncTest, TypedLinesSoundOneKeyPerCharacter) {
  const struct {
    const char* name;
    std::u16string text;
    double seconds;
    std::vector<std::int64_t> times;
  } cases[] = {
      {"three keys over 0.9 s",
       u"abc",
       0.9,
       {1, TypingTicks(0.9) / 3 + 1, TypingTicks(0.9) * 2 / 3 + 1}},
      {"no typing time is a twentieth of a second", u"ab", 0.0, {1, TypingTicks(0.05) / 2 + 1}},
      {"typing is never longer than a minute", u"ab", 120.0, {1, TypingTicks(60.0) / 2 + 1}},
      {"a surrogate pair is one key and a blank is one",
       u"\U0001F600 ",
       1.0,
       {1, TypingTicks(1.0) / 2 + 1}},
      {"no words, no keys", u"", 1.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicDefinition definition = WriterCard(c.text, c.seconds, "gs_key");
    definition.id = 7;
    GraphicInstance instance;
    instance.definitionId = 7;
    const std::vector<GraphicSoundCue> cues = GraphicSoundCues(definition, instance);
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < cues.size(); ++i) {
      times.push_back(cues[i].eventTime);
      EXPECT_EQ(cues[i].id, "key-" + std::to_string(i + 1));
      EXPECT_EQ(cues[i].soundId, "gs_key");
    }
    EXPECT_EQ(times, c.times);
  }
}

TEST(GraphicSoundSyncTest, TypedLinesTakeTheInstanceWordsAndAreCapped) {
  GraphicDefinition definition = WriterCard(u"abc", 1.0, "gs_key");
  definition.id = 7;
  GraphicInstance instance;
  instance.definitionId = 7;
  GraphicParameterValue words;
  words.text = u"abcde";
  instance.overrides.push_back({"line", words});
  EXPECT_EQ(GraphicSoundCues(definition, instance).size(), 5u);

  instance.overrides[0].value.text = std::u16string(1000, u'x');
  const std::vector<GraphicSoundCue> many = GraphicSoundCues(definition, instance);
  ASSERT_EQ(many.size(), kMaxTypingCues);
  EXPECT_EQ(many.front().eventTime, 1);
  for (std::size_t i = 1; i < many.size(); ++i)
    EXPECT_LT(many[i - 1].eventTime, many[i].eventTime);
  EXPECT_GT(many.back().eventTime, TypingTicks(0.99)) << "the keys still span the typing";

  definition.nodes[0].typewriter = false;
  EXPECT_TRUE(GraphicSoundCues(definition, instance).empty());
  instance.definitionId = 8;
  definition.nodes[0].typewriter = true;
  EXPECT_TRUE(GraphicSoundCues(definition, instance).empty()) << "an instance of another";
  EXPECT_EQ(GraphicSoundCues(LowerThird(), instance).size(), 2u) << "other packages' own cues";
}

TEST(GraphicSoundSyncTest, TypedKeysSoundAtMostOncePerFrameOnFewNewTracks) {
  ASSERT_TRUE(kRegistered);
  WithHistory<TypedProject> d;
  ASSERT_EQ(d.Execute(Sync(d.sequenceId, d.graphic)), crl::kCommandApplied);
  const auto [hosted, onTrack] = HostedSounds(d);
  EXPECT_TRUE(onTrack);
  std::set<std::int64_t> starts;
  for (const Hosted& h : hosted) {
    EXPECT_EQ(std::get<1>(h).start % testing::kFrame, 0) << "keys sound on frames";
    starts.insert(std::get<1>(h).start);
  }
  EXPECT_EQ(hosted.size(), 25u) << "100 keys in a second are 25 frames' worth";
  EXPECT_EQ(starts.size(), hosted.size());

  // Keys a second long overlap every other: only the tracks the cap allows are added.
  GraphicProject fresh(WriterCard(std::u16string(100, u'x'), 1.0, "gs_long"));
  ASSERT_TRUE(Sync(fresh.sequenceId, fresh.graphic)->Apply(fresh.project));
  EXPECT_EQ(fresh.Seq().TracksOfKind(TrackKind::Audio).size(), 1 + kMaxAddedSoundTracks);
  EXPECT_EQ(HostedSounds(fresh).first.size(), 1 + kMaxAddedSoundTracks);
}

}  // namespace
}  // namespace rhv::project::command_detail
