#include "project/file/sequences/sequence_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/transitions/transition_catalog.h"
#include "project/file/clips/clip_encoding.h"
#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ParseJson;
using testing::Set;

constexpr std::int64_t kFrame30 = 254016000000 / 30;

Clip FrameClip(std::uint64_t id, ClipKind kind, std::int64_t startFrame, std::int64_t frames,
               std::uint64_t source = 0) {
  Clip clip;
  clip.id = id;
  clip.kind = kind;
  clip.sourceId = source;
  clip.sourceOut = frames * kFrame30;
  clip.timelineStart = startFrame * kFrame30;
  clip.timelineDuration = frames * kFrame30;
  return clip;
}

Sequence BusySequence() {
  Sequence sequence;
  Sequence::Data& data = sequence.Detach();
  data.id = 50;
  data.kind = SequenceKind::TranscriptCut;
  data.settings.name = u"Main \u00e9";
  data.settings.frameRate = {30, 1};
  data.settings.width = 1280;
  data.settings.height = 720;
  data.settings.pixelAspect = {4, 3};
  data.settings.sampleRate = 44100;
  data.settings.channelCount = 6;
  data.settings.blendSpace = BlendSpace::Gamma;
  data.settings.previewDivisor = 4;
  data.playhead = 3 * kFrame30;
  data.inPoint = 10;
  data.workAreaIn = 5;
  data.workAreaOut = 500;
  Track& video = sequence.AddVideoTrack(51, u"V1");
  video.Detach().locked = false;
  video.Detach().targeted = true;
  video.Detach().height = 36.6f;
  video.Detach().showSceneColors = true;
  video.AppendClip(FrameClip(60, ClipKind::Video, 0, 30));
  video.AppendClip(FrameClip(61, ClipKind::Video, 30, 30));
  Transition dissolve = MakeTransition(0, 62);
  dissolve.cutPoint = 30 * kFrame30;
  dissolve.duration = 10 * kFrame30;
  dissolve.outgoingClipId = 60;
  dissolve.incomingClipId = 61;
  video.DetachTransitions().push_back(dissolve);
  Track& audio = sequence.AddAudioTrack(52, u"A1");
  audio.Detach().muted = true;
  audio.AppendClip(FrameClip(63, ClipKind::Audio, 0, 10));
  sequence.AddTranscriptTrack(53, u"Transcript 1");
  data.activeTracks = {51, 53, 52};
  data.transcriptLocale = u"en-GB";
  data.captions = {true, 53, 0};
  TranscriptRules rules;
  rules.maxLines = 3;
  rules.charsPerSecond = 17.5;
  data.readingRules = rules;
  sequence.MutableMarkers().push_back({70, 100, 0, u"Start", u"", 2, MarkerKind::Beat});
  sequence.MutableTranscriptGroups().push_back({71, u"Intro", 4, true, 0, 100});
  sequence.Detach().selection = {61, 60};
  return sequence;
}

bool ReadInto(const Json& value, Sequence* out, std::string* message) {
  Project project;
  return ReadSequence(value, out, &project, message);
}

TEST(SequenceEncoding, BusySequenceRoundTrips) {
  testing::ExpectRoundTrip(BusySequence(), WriteSequence, ReadInto);
  Project project;
  Sequence back;
  std::string message;
  ASSERT_TRUE(
      ReadSequence(ParseJson(WriteSequence(BusySequence()).Dump()), &back, &project, &message))
      << message;
  EXPECT_EQ(project->lastIssuedId, 71u);
  EXPECT_EQ(back->settings, BusySequence()->settings);
  EXPECT_EQ(back->videoTracks[0]->clips->size(), 2u);
  EXPECT_EQ(back->videoTracks[0]->transitions->size(), 1u);
  EXPECT_EQ(back->videoTracks[0]->height, 36.6f);
  EXPECT_EQ(back->activeTracks, (SequenceActiveTracks{51, 53, 52}));
  EXPECT_EQ(back->captions, (SequenceCaptions{true, 53, 0}));
  EXPECT_EQ(back->readingRules, BusySequence()->readingRules);
  EXPECT_EQ(back->selection, (std::vector<std::uint64_t>{61, 60}));
}

// The busy sequence's object with a change.
Json SequenceWith(const testing::MemberChange& change) {
  return testing::ObjectWith(WriteSequence(BusySequence()), change);
}

TEST(SequenceEncoding, ReadsLenientValues) {
  struct Case {
    Json value;
    std::function<void(const Sequence&, const Project&)> check;
  };
  const Case cases[] = {
      {SequenceWith(Set("kind", nullptr)),
       [](const Sequence& s, const Project&) { EXPECT_EQ(s->kind, SequenceKind::Timeline); }},
      {SequenceWith(Set("kind", "\"\"")),
       [](const Sequence& s, const Project&) { EXPECT_EQ(s->kind, SequenceKind::Timeline); }},
      {SequenceWith([](Json::Object& o) {
         o["width"] = 0;
         o["sampleRate"] = 4000;
         o["channelCount"] = 12;
         o["previewDivisor"] = 3;
         o["blendSpace"] = "srgb";
       }),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ(s->settings.width, 1);
         EXPECT_EQ(s->settings.sampleRate, 8000);
         EXPECT_EQ(s->settings.channelCount, 8);
         EXPECT_EQ(s->settings.previewDivisor, 0);
         EXPECT_EQ(s->settings.blendSpace, BlendSpace::Linear);
       }},
      {SequenceWith(Set("channelCount", "0")),
       [](const Sequence& s, const Project&) { EXPECT_EQ(s->settings.channelCount, 1); }},
      {SequenceWith(Set("playhead", std::to_string(kFrame30 + 1).c_str())),
       [](const Sequence& s, const Project&) { EXPECT_EQ(s->playhead, kFrame30); }},
      {SequenceWith(Set("playhead", "-5")),
       [](const Sequence& s, const Project&) { EXPECT_EQ(s->playhead, 0); }},
      {SequenceWith([](Json::Object& o) {
         o["workAreaIn"] = 100;
         o["workAreaOut"] = 50;
       }),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ(s->workAreaIn, 100);
         EXPECT_EQ(s->workAreaOut, 100);
       }},
      {SequenceWith(Set("captions", R"({"sourceTrack": 51, "style": 9})")),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ(s->captions, (SequenceCaptions{false, 0, 0}));
       }},
      {SequenceWith(Set("readingRules", "{}")),
       [](const Sequence& s, const Project&) {
         ASSERT_TRUE(s->readingRules.has_value());
         EXPECT_EQ(*s->readingRules, TranscriptRules());
         EXPECT_EQ(WriteSequence(s).Member("readingRules").Dump(), "{}");
       }},
      {SequenceWith(Set("readingRules", R"({"charsPerLine": 0, "minDuration": 0,
                                           "maxDuration": -9, "minGap": -1,
                                           "charsPerSecond": -2})")),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ(s->readingRules->charsPerLine, 1);
         EXPECT_EQ(s->readingRules->minDuration, 1);
         EXPECT_EQ(s->readingRules->maxDuration, 1);
         EXPECT_EQ(s->readingRules->minGap, 0);
         EXPECT_EQ(s->readingRules->charsPerSecond, 20.0);
       }},
      {SequenceWith(Set("transcriptGroups",
                        R"([{"start": 0, "end": 10}, {"start": 10, "end": 10}, {"end": 5}])")),
       [](const Sequence& s, const Project& p) {
         ASSERT_EQ(s->transcriptGroups->size(), 2u);
         EXPECT_EQ((*s->transcriptGroups)[0].id + 1, (*s->transcriptGroups)[1].id);
         EXPECT_EQ((*s->transcriptGroups)[1].id, p->lastIssuedId);
         EXPECT_GT((*s->transcriptGroups)[0].id, 63u);
       }},
      {SequenceWith(Set("markers", R"([{"time": 5}, {"id": 200}])")),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ((*s->markers)[1].id, 200u);
         EXPECT_EQ((*s->markers)[0].id, 201u);  // fresh ids come after every noted one
       }},
      {SequenceWith(Set("selection", "[61, 61, 999, 0]")),
       [](const Sequence& s, const Project&) {
         EXPECT_EQ(s->selection, std::vector<std::uint64_t>{61});
       }},
      {SequenceWith(Set("activeTracks", nullptr)),
       [](const Sequence& s, const Project&) {
         // The repair picks the targeted video track, and the first unlocked of the others.
         EXPECT_EQ(s->activeTracks, (SequenceActiveTracks{51, 53, 52}));
       }},
  };
  for (const Case& c : cases) {
    Sequence sequence;
    Project project;
    std::string message;
    ASSERT_TRUE(ReadSequence(c.value, &sequence, &project, &message)) << message;
    c.check(sequence, project);
  }
  EXPECT_FALSE(WriteSequence(Sequence()).Contains("transcriptTracks"));
  EXPECT_EQ(WriteSequence(Sequence()).Member("activeTracks").Dump(), R"({"audio":0,"video":0})");
}

TEST(SequenceEncoding, RefusesInOrderAndLeavesTheSequence) {
  struct Case {
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {ParseJson("[]"), "Expected a sequence object."},
      {SequenceWith(Set("id", nullptr)), "A sequence has an invalid id."},
      {SequenceWith(Set("id", "-5")), "A sequence has a negative id, which is not an id."},
      {SequenceWith(Set("kind", "\"Timeline\"")), "A sequence has an unsupported kind."},
      {SequenceWith(Set("frameRate", R"({"num": 0, "den": 1})")),
       "A sequence has invalid rate data."},
      {SequenceWith(Set("frameRate", R"({"num": -30, "den": 1})")),
       "A sequence has invalid rate data."},
      {SequenceWith(Set("frameRate", R"({"num": 4294967296, "den": 3})")),
       "A sequence has invalid rate data."},
      {SequenceWith(Set("frameRate", R"({"num": -9223372036854775808, "den": -1})")),
       "A sequence has invalid rate data."},
      {SequenceWith(Set("pixelAspect", nullptr)), "A sequence has invalid rate data."},
      {SequenceWith(Set("audioTracks", nullptr)), "Sequence tracks must be arrays."},
      {SequenceWith(Set("videoTracks", "{}")), "Sequence tracks must be arrays."},
      {SequenceWith(Set("transcriptTracks", "5")), "Sequence tracks must be arrays."},
      {SequenceWith(Set("captions", "[]")), "Sequence captions must be an object."},
      {SequenceWith(Set("readingRules", "1")), "Sequence reading rules must be an object."},
      {SequenceWith(Set("activeTracks", "\"x\"")), "Sequence active tracks must be an object."},
      {SequenceWith(Set("markers", "{}")), "Sequence markers must be an array."},
      {SequenceWith(Set("markers", R"([{"duration": -1}])")),
       "A marker contains an invalid time range."},
      {SequenceWith(Set("transcriptGroups", "{}")), "Sequence transcript groups must be an array."},
      {SequenceWith(Set("transcriptGroups", "[1]")), "A transcript group must be an object."},
      {SequenceWith(Set("selection", "{}")), "Sequence selection must be an array."},
  };
  for (const Case& c : cases) {
    Sequence out = BusySequence();
    Project project;
    std::string message;
    EXPECT_FALSE(ReadSequence(c.value, &out, &project, &message)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(out->settings.name, u"Main \u00e9");
  }
}

Json TrackJson(const char* kind, std::uint64_t id, const char* name, const std::string& clips) {
  return ParseJson(std::string(R"({"id": )") + std::to_string(id) + R"(, "kind": ")" + kind +
                   R"(", "name": ")" + name + R"(", "clips": )" + clips + "}");
}

TEST(TrackEncoding, KindsFlagsClipsAndTransitions) {
  Project project;
  Track track(0, TrackKind::Video, u"");
  std::string message;
  ASSERT_TRUE(ReadTrack(TrackJson("video", 4, "V", "[]"), ExpectedTrackKind::Video, &track,
                        &project, &message));
  EXPECT_TRUE(track->enabled);
  EXPECT_TRUE(track->syncLocked);
  EXPECT_FALSE(track->locked);
  EXPECT_FALSE(track->targeted);
  // Clips out of order come back sorted, two at one start in file order.
  const std::string clips = "[" + WriteClip(FrameClip(8, ClipKind::Video, 10, 5)).Dump() + "," +
                            WriteClip(FrameClip(6, ClipKind::Video, 0, 5)).Dump() + "," +
                            WriteClip(FrameClip(7, ClipKind::Video, 0, 5)).Dump() + "]";
  ASSERT_TRUE(ReadTrack(TrackJson("video", 4, "V", clips), ExpectedTrackKind::Video, &track,
                        &project, &message))
      << message;
  std::vector<std::uint64_t> order;
  for (const ClipHandle& clip : *track->clips)
    order.push_back(clip->id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{6, 7, 8}));
  // The scene colour flag of an audio track is kept in memory but not written.
  Json audio = TrackJson("audio", 5, "A", "[]");
  audio.Set("showSceneColors", true);
  ASSERT_TRUE(ReadTrack(audio, ExpectedTrackKind::Audio, &track, &project));
  EXPECT_TRUE(track->showSceneColors);
  EXPECT_FALSE(WriteTrack(track).Contains("showSceneColors"));
  // A legacy title track read from its own list becomes a video track.
  ASSERT_TRUE(
      ReadTrack(TrackJson("title", 6, "T", "[]"), ExpectedTrackKind::Title, &track, &project));
  EXPECT_EQ(track->kind, TrackKind::Video);

  struct Case {
    Json value;
    ExpectedTrackKind expected;
    const char* message;
  };
  const Case cases[] = {
      {TrackJson("video", 0, "V", "[]"), ExpectedTrackKind::Video,
       "A track has an invalid id or kind."},
      {TrackJson("video", 4, "V", "[]"), ExpectedTrackKind::Audio,
       "A track has an invalid id or kind."},
      {TrackJson("title", 4, "V", "[]"), ExpectedTrackKind::Video,
       "A track has an invalid id or kind."},
      {ParseJson(R"({"id": 4, "clips": []})"), ExpectedTrackKind::Video,
       "A track has an invalid id or kind."},
      {ParseJson(R"({"id": 4, "kind": "video"})"), ExpectedTrackKind::Video,
       "Track clips must be an array."},
      {TrackJson("video", 4, "V", "[5]"), ExpectedTrackKind::Video, "Expected a clip object."},
      {ParseJson(R"({"id": 4, "kind": "video", "clips": [], "transitions": {}})"),
       ExpectedTrackKind::Video, "Track transitions must be an array."},
      {ParseJson(R"({"id": 4, "kind": "video", "clips": [], "transitions": [{"id": 1}]})"),
       ExpectedTrackKind::Video, "A transition has an invalid id, type, or alignment."},
  };
  for (const Case& c : cases) {
    Track out(99, TrackKind::Audio, u"keep");
    EXPECT_FALSE(ReadTrack(c.value, c.expected, &out, &project, &message)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(out->name, u"keep");
  }
}

TEST(SequenceEncoding, LegacyTitleTracksJoinTheVideoTracks) {
  const std::string clip = WriteClip(FrameClip(90, ClipKind::Title, 0, 5)).Dump();
  Json value = WriteSequence(BusySequence());
  Json titles = Json::MakeArray();
  titles.Append(TrackJson("title", 80, "T2", "[" + clip + "]"));
  titles.Append(TrackJson("title", 81, "Titles", "[]"));
  titles.Append(
      TrackJson("title", 82, "Titles", "[" + clip.substr(0, clip.size() - 1) + R"(,"id":91}])"));
  value.Set("titleTracks", std::move(titles));
  value.Set("videoTracks", ParseJson(R"([{"id": 51, "kind": "video", "clips": []},
                                         {"id": 54, "kind": "video", "clips": []}])"));
  value.Set("selection", Json::MakeArray());
  Sequence sequence;
  Project project;
  bool legacy = false;
  std::string message;
  ASSERT_TRUE(ReadSequence(value, &sequence, &project, &message, &legacy)) << message;
  EXPECT_TRUE(legacy);
  ASSERT_EQ(sequence->videoTracks.size(), 4u);
  EXPECT_EQ(sequence->videoTracks[2]->name, u"V3");
  EXPECT_EQ(sequence->videoTracks[3]->name, u"Titles");
  EXPECT_FALSE(WriteSequence(sequence).Contains("titleTracks"));
  // Every title track dropped still tells of the older form.
  value.Set("titleTracks", Json::MakeArray().Append(TrackJson("title", 83, "T", "[]")));
  legacy = false;
  ASSERT_TRUE(ReadSequence(value, &sequence, &project, &message, &legacy));
  EXPECT_TRUE(legacy);
  EXPECT_EQ(sequence->videoTracks.size(), 2u);
}

TEST(SequenceEncoding, NestedClipsLeaveTheirAudioToAnAudioTrack) {
  Project project;
  Sequence& inner =
      project.AddSequence(u"Inner", {30, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0);
  const std::uint64_t innerId = inner->id;
  struct Case {
    const char* name;
    std::int64_t audioStart;
    std::uint64_t audioLink;
    std::uint64_t nestedLink;
    bool marked;
  };
  const Case cases[] = {
      {"overlapping", 5, 0, 0, true},
      {"linked though apart", 100, 7, 7, true},
      {"apart and unlinked", 100, 0, 0, false},
      {"touching only", 10, 0, 0, false},
  };
  for (const Case& c : cases) {
    Sequence sequence;
    sequence.Detach().id = 500;
    Clip nested = FrameClip(501, ClipKind::Nested, 0, 10, innerId);
    nested.linkGroupId = c.nestedLink;
    sequence.AddVideoTrack(502, u"V1").AppendClip(nested);
    Clip audio = FrameClip(503, ClipKind::Audio, c.audioStart, 10, innerId);
    audio.linkGroupId = c.audioLink;
    sequence.AddAudioTrack(504, u"A1").AppendClip(audio);
    const Sequence before = sequence;
    MarkNestedAudioOnTrack(sequence, project);
    EXPECT_EQ(sequence->videoTracks[0].FindClip(501)->nestedAudioOnTrack, c.marked) << c.name;
    EXPECT_FALSE(before->videoTracks[0].FindClip(501)->nestedAudioOnTrack) << c.name;
  }
}

// A clip whose one mask decodes to a mebibyte of scores from a few bytes of text.
Clip MaskedClip(std::uint64_t id, std::int64_t startFrame) {
  Clip clip = FrameClip(id, ClipKind::Video, startFrame, 10);
  Mask mask;
  mask.id = id * 10;
  MaskContour contour;
  contour.id = id * 10 + 1;
  contour.shape = MaskShape::Object;
  contour.scoreWidth = 1024;
  contour.scoreHeight = 1024;
  contour.scores.assign(1024 * 1024, 200);
  contour.model = "m";
  mask.contours = {contour};
  clip.masks = {mask};
  return clip;
}

TEST(SequenceEncoding, AllTracksOfADocumentDrawOnOneBudgetOfMaskData) {
  Sequence sequence;
  sequence.Detach().id = 600;
  sequence.Detach().settings.frameRate = {30, 1};
  Track& first = sequence.AddVideoTrack(601, u"V1");
  first.AppendClip(MaskedClip(610, 0));
  first.AppendClip(MaskedClip(611, 20));
  Track& second = sequence.AddVideoTrack(602, u"V2");
  second.AppendClip(MaskedClip(612, 0));
  second.AppendClip(MaskedClip(613, 20));
  const Json value = ParseJson(WriteSequence(sequence).Dump());
  ASSERT_LT(value.Dump().size(), 40000u);
  // Three mebibytes hold three of the four masks, whichever tracks they sit on.
  MaskDataBudget budget(std::uint64_t{3} << 20);
  Project project;
  Sequence out;
  std::string message;
  EXPECT_FALSE(ReadSequence(value, &out, &project, &message, nullptr, &budget));
  EXPECT_EQ(message,
            "The masks of this project hold more than the 3 MiB of mask data a project can hold.");
  // Without a document's budget the read has one of its own.
  EXPECT_TRUE(ReadSequence(value, &out, &project, &message)) << message;
}

}  // namespace
}  // namespace rhv::project
