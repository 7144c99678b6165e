#include "project/commands/transcription/transcription_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/effects/make_effect.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kSecond;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

Transcript Words(std::u16string text, std::u16string locale = u"en") {
  Transcript transcript;
  transcript.locale = std::move(locale);
  transcript.words = {{0, Frames(10), std::move(text)}};
  return transcript;
}

// The video clip V1 at frames 0..100 as the host, and two sound clips on A1, at frames 0..40
// and 50..90, not yet transcribed.
struct TranscriptionProject : TimelineProject {
  std::uint64_t sound1 = 0;
  std::uint64_t sound2 = 0;
  AppliedCaptionTargets applied = std::make_shared<std::vector<CaptionEffectTarget>>();

  TranscriptionProject() {
    EXPECT_TRUE(RegisterCaptionEffectDefaults());
    sound1 = Place(audioTrackId, ClipKind::Audio, 0, 40);
    sound2 = Place(audioTrackId, ClipKind::Audio, 50, 40);
  }

  std::size_t TranscriptTracks() const { return Seq().TracksOfKind(TrackKind::Transcript).size(); }
  std::uint64_t FirstTranscriptTrack() const { return TrackAt(TrackKind::Transcript, 0); }
  // Runs a command that must apply, as a document already edited and saved.
  void Done(std::unique_ptr<crl::Command<Project>> command) {
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Apply(project));
    project.SetModified(false);
  }
  // Whether the host's effects are exactly one Captions effect reading the track.
  bool HostReads(std::uint64_t trackId) const {
    const std::vector<Effect>& effects = FindClip(clipId)->effects;
    return effects.size() == 1 && effects.front().type == kCaptionsEffectType &&
           CaptionSourceTrack(effects.front()) == trackId && trackId != 0;
  }
  CaptionRecognizedSource Recognized(std::uint64_t key, std::uint64_t clip,
                                     std::u16string text) const {
    return {key,
            {clip, Words(std::move(text))},
            RecognizedClipState::Of(*FindClip(clip)),
            LinkedTranscriptsOf(Seq(), clip)};
  }
};

using Case = EditCase<TranscriptionProject>;
using Results = std::vector<RecognizedTranscript>;

std::unique_ptr<crl::Command<Project>> Transcribe(
    TranscriptionProject& d, Results results,
    std::vector<TranscriptionCaptionTarget> targets = {}) {
  return ApplyTranscriptionResults(d.sequenceId, std::move(results), std::move(targets), d.applied);
}

const auto kTranscriptLayout = [](const auto& d) {
  std::vector<std::vector<Span>> tracks;
  for (const Track& track : d.Seq().TracksOfKind(TrackKind::Transcript))
    tracks.push_back(d.Spans(track->id));
  return tracks;
};
using Layout = std::vector<std::vector<Span>>;

const Case kTranscriptionCases[] = {
    {"clips of one track share one new transcript track",
     [](auto& d) {
       return Transcribe(d, {{d.sound1, Words(u"one")}, {d.sound2, Words(u"two")}});
     },
     Applies{kTranscriptLayout, Layout{{FrameSpan(0, 40), FrameSpan(50, 40)}}},
     [](const auto& d) {
       const Clip& second = d.ClipAt(d.FirstTranscriptTrack(), 1);
       EXPECT_EQ(second.transcript.words.front().text, u"two");
       EXPECT_EQ(second.linkGroupId, d.FindClip(d.sound2)->linkGroupId);
       EXPECT_EQ(d.Seq()->transcriptLocale, u"en");
     }},
    {"clips of two tracks get a transcript track each",
     [](auto& d) {
       const std::uint64_t a2 = d.AddTrack(TrackKind::Audio);
       const std::uint64_t other = d.Place(a2, ClipKind::Audio, 10, 20);
       return Transcribe(d, {{d.sound1, Words(u"one")}, {other, Words(u"two")}});
     },
     Applies{kTranscriptLayout, Layout{{FrameSpan(0, 40)}, {FrameSpan(10, 20)}}}},
    {"a clip with a transcript clip has it replaced in place",
     [](auto& d) {
       d.Done(Transcribe(d, {{d.sound1, Words(u"one")}}));
       return Transcribe(d, {{d.sound1, Words(u"uno")}});
     },
     Applies{[](const auto& d) {
               return std::pair{
                   d.TranscriptTracks(),
                   d.ClipAt(d.FirstTranscriptTrack(), 0).transcript.words.front().text};
             },
             std::pair{std::size_t{1}, std::u16string(u"uno")}}},
    {"the same transcripts again",
     [](auto& d) {
       d.Done(Transcribe(d, {{d.sound1, Words(u"one")}}));
       return Transcribe(d, {{d.sound1, Words(u"one")}});
     },
     ChangesNothing{}},
    {"a host gets captions reading the new transcript track",
     [](auto& d) {
       return Transcribe(d, {{d.sound1, Words(u"one")}}, {{d.sound1, d.clipId, nullptr}});
     },
     Applies{[](const auto& d) { return d.HostReads(d.FirstTranscriptTrack()); }, true},
     [](const auto& d) {
       ASSERT_EQ(d.applied->size(), 1U);
       EXPECT_EQ(d.applied->front().clipId, d.clipId);
       EXPECT_EQ(d.applied->front().effectId, d.FindClip(d.clipId)->effects.front().id);
     }},
    {"a host given a style shows it",
     [](auto& d) {
       auto style = std::make_shared<CaptionStyle>(MakeCaptionStylePreset(CaptionStylePreset{3}));
       return Transcribe(d, {{d.sound1, Words(u"one")}}, {{d.sound1, d.clipId, style}});
     },
     Applies{[](const auto& d) {
               const std::vector<Effect>& effects = d.FindClip(d.clipId)->effects;
               return effects.empty()
                          ? std::u16string()
                          : CaptionStyleFromEffect(effects.front(), 0).style.look.fontFamily;
             },
             MakeCaptionStylePreset(CaptionStylePreset{3}).look.fontFamily}},
    {"a host already showing that transcript track gets no second effect",
     [](auto& d) {
       d.Done(Transcribe(d, {{d.sound1, Words(u"one")}}, {{d.sound1, d.clipId, nullptr}}));
       d.applied->clear();
       return Transcribe(d, {{d.sound1, Words(u"one")}}, {{d.sound1, d.clipId, nullptr}});
     },
     ChangesNothing{},
     [](const auto& d) {
       ASSERT_EQ(d.applied->size(), 1U);
       EXPECT_EQ(d.applied->front().effectId, d.FindClip(d.clipId)->effects.front().id);
     }},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return Transcribe(d, {{d.sound1, Words(u"one")}});
     },
     Refuses{}},
    {"a clip that is not sound",
     [](auto& d) {
       return Transcribe(d, {{d.clipId, Words(u"one")}});
     },
     Refuses{}},
    {"a clip that is gone",
     [](auto& d) {
       return Transcribe(d, {{9999, Words(u"one")}});
     },
     Refuses{}},
    {"a host that cannot show captions, with a good result before it",
     [](auto& d) {
       return Transcribe(d, {{d.sound1, Words(u"one")}}, {{d.sound1, d.sound2, nullptr}});
     },
     Refuses{}},
};

TEST(TranscriptionCommandsTest, ApplyTranscriptionResults) {
  CheckEdits(kTranscriptionCases);
}

std::shared_ptr<const exporting::CaptionTrack> Cues(std::vector<exporting::CaptionCue> cues) {
  return std::make_shared<const exporting::CaptionTrack>(exporting::CaptionTrack{std::move(cues)});
}

std::unique_ptr<crl::Command<Project>> WithSources(
    TranscriptionProject& d, std::uint64_t source, std::vector<CaptionTranscriptSource> files,
    std::vector<CaptionRecognizedSource> recognized = {}) {
  return ApplyCaptionEffectsWithSources(
      d.sequenceId, {{d.clipId, 0, false}}, source, MakeCaptionStylePreset(CaptionStylePreset{0}),
      TranscriptRules{}, std::move(files), d.applied, std::move(recognized));
}

// The imported transcript track's clip: name, span and the text of its words.
const auto kImported = [](const auto& d) {
  const Clip& clip = d.ClipAt(d.FirstTranscriptTrack(), 0);
  std::vector<std::u16string> words;
  for (const TranscriptWord& word : clip.transcript.words)
    words.push_back(word.text);
  return std::tuple{clip.name, Span{clip.timelineStart, clip.timelineDuration}, words,
                    d.HostReads(d.FirstTranscriptTrack())};
};
using Imported = std::tuple<std::u16string, Span, std::vector<std::u16string>, bool>;

constexpr std::int64_t kMs = kSecond / 1000;

const Case kWithSourcesCases[] = {
    {"a file's key as the source reads the track its import made",
     [](auto& d) {
       return WithSources(
           d, 7, {{7, u"/subs/talk.en.srt", Cues({{1250 * kMs, 4100 * kMs, u"Hi there"}})}});
     },
     Applies{kImported, Imported{u"talk.en", {1240 * kMs, 2880 * kMs}, {u"Hi", u"there"}, true}},
     [](const auto& d) {
       const Transcript& t = d.ClipAt(d.FirstTranscriptTrack(), 0).transcript;
       EXPECT_EQ(t.words.front().sourceStart, 10 * kMs);
       EXPECT_EQ(t.breakTicks, (std::vector<std::int64_t>{10 * kMs, 2880 * kMs}));
       EXPECT_EQ(t.origin, TranscriptOrigin::Imported);
     }},
    {"cues with negative or inverted times are left out",
     [](auto& d) {
       return WithSources(d, 7,
                          {{7, u"talk.srt",
                            Cues({{-5 * kSecond, -kSecond, u"before"},
                                  {3 * kSecond, 2 * kSecond, u"backwards"},
                                  {kSecond, 2 * kSecond, u"kept"}})}});
     },
     Applies{kImported, Imported{u"talk", {kSecond, kSecond}, {u"kept"}, true}}},
    {"a file with no usable cue times",
     [](auto& d) {
       return WithSources(d, 7,
                          {{7, u"talk.srt", Cues({{3 * kSecond, 2 * kSecond, u"backwards"}})}});
     },
     Refuses{}},
    {"a recognition result's key reads the transcript track it was written to",
     [](auto& d) { return WithSources(d, 5, {}, {d.Recognized(5, d.sound1, u"one")}); },
     Applies{[](const auto& d) { return d.HostReads(d.FirstTranscriptTrack()); }, true}},
    {"a recognition result whose clip was trimmed since",
     [](auto& d) {
       const CaptionRecognizedSource old = d.Recognized(5, d.sound1, u"one");
       EXPECT_TRUE(d.project.MutableSequence(d.sequenceId)
                       ->MutableTrack(d.audioTrackId)
                       ->TrimClipEnd(d.sound1, Frames(30), testing::kFps25));
       d.project.SetModified(false);
       return WithSources(d, 5, {}, {old});
     },
     Refuses{}},
    {"a recognition result whose transcript clip changed since",
     [](auto& d) {
       d.Done(Transcribe(d, {{d.sound1, Words(u"one")}}));
       const CaptionRecognizedSource old = d.Recognized(5, d.sound1, u"uno");
       d.Done(Transcribe(d, {{d.sound1, Words(u"eins")}}));
       return WithSources(d, 5, {}, {old});
     },
     Refuses{}},
    {"two results for one clip",
     [](auto& d) {
       return WithSources(d, 5, {},
                          {d.Recognized(5, d.sound1, u"a"), d.Recognized(6, d.sound1, u"b")});
     },
     Refuses{}},
    {"a result with no words",
     [](auto& d) {
       CaptionRecognizedSource empty = d.Recognized(5, d.sound1, u"a");
       empty.result.transcript.words.clear();
       return WithSources(d, 5, {}, {empty});
     },
     Refuses{}},
    {"a result sharing a file's key",
     [](auto& d) {
       return WithSources(d, 5, {{5, u"talk.srt", Cues({{kSecond, 2 * kSecond, u"x"}})}},
                          {d.Recognized(5, d.sound1, u"a")});
     },
     Refuses{}},
};

TEST(TranscriptionCommandsTest, ApplyCaptionEffectsWithSources) {
  CheckEdits(kWithSourcesCases);
}

// One cue whose text alone passes the 32 MiB held by a command, made without copies.
std::shared_ptr<const exporting::CaptionTrack> OverBudget() {
  auto track = std::make_shared<exporting::CaptionTrack>();
  track->cues.push_back({0, kSecond, std::u16string(kMaxCaptionSourceBytes / 2 + 1, u'x')});
  return track;
}

TEST(TranscriptionCommandsTest, SourcesOverBudgetGiveNoCommand) {
  TranscriptionProject d;
  const auto file = [](std::uint64_t key, std::shared_ptr<const exporting::CaptionTrack> cues) {
    return CaptionTranscriptSource{key, u"a.srt", std::move(cues)};
  };
  const auto some = Cues({{0, kSecond, u"x"}});
  std::vector<CaptionTranscriptSource> seventeen;
  for (std::uint64_t key = 1; key <= 17; ++key)
    seventeen.push_back(file(key, some));
  const std::vector<CaptionTranscriptSource> sixteen(seventeen.begin(), seventeen.end() - 1);
  const std::vector<std::vector<CaptionTranscriptSource>> refused = {
      seventeen,          {file(1, Cues({}))},    {file(0, some)}, {file(1, some), file(1, some)},
      {file(1, nullptr)}, {file(1, OverBudget())}};
  for (const auto& files : refused) {
    EXPECT_FALSE(CaptionSourcesFitBudget(files, {}));
    EXPECT_EQ(WithSources(d, 1, files), nullptr);
  }
  EXPECT_TRUE(CaptionSourcesFitBudget(sixteen, {}));
  EXPECT_NE(WithSources(d, 1, sixteen), nullptr);
  EXPECT_EQ(ApplyCaptionEffectsWithSources(0, {{d.clipId, 0, false}}, 1, {}, {}, {file(1, some)},
                                           nullptr, {}),
            nullptr);
  EXPECT_EQ(
      ApplyCaptionEffectsWithSources(d.sequenceId, {}, 1, {}, {}, {file(1, some)}, nullptr, {}),
      nullptr);
  EXPECT_EQ(ApplyTranscriptionResults(d.sequenceId, {}, {}, nullptr), nullptr);
}

TEST(TranscriptionCommandsTest, WithoutSourcesItIsApplyCaptionEffects) {
  testing::WithHistory<TranscriptionProject> d;
  const std::uint64_t t1 = d.AddTrack(TrackKind::Transcript);
  auto command = WithSources(d, t1, {});
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Label(), u"Apply Captions");
  EXPECT_EQ(d.Execute(std::move(command)), crl::kCommandApplied);
  EXPECT_TRUE(d.HostReads(t1));
  EXPECT_EQ(
      WithSources(d, t1, {}, {}) == nullptr,
      ApplyCaptionEffects(d.sequenceId, {{d.clipId, 0, false}}, t1, {}, {}, nullptr) == nullptr);
}

TEST(TranscriptionCommandsTest, CaptionTargetsFollowLinksElseOverlaps) {
  TranscriptionProject d;
  const std::uint64_t a2 = d.AddTrack(TrackKind::Audio);
  const std::uint64_t far = d.Place(a2, ClipKind::Audio, 200, 10);
  // Unlinked, the host takes the clips under it.
  EXPECT_EQ(
      BuildTranscriptionCaptionTargets(d.Seq(), {d.sound1, d.sound2, far}, {d.clipId, 9999}).size(),
      2U);
  // Linked, it takes only its linked clip.
  d.Modify(d.clipId, [](Clip& c) { c.linkGroupId = 500; });
  d.Modify(d.sound2, [](Clip& c) { c.linkGroupId = 500; });
  const std::vector<TranscriptionCaptionTarget> linked =
      BuildTranscriptionCaptionTargets(d.Seq(), {d.sound1, d.sound2, far}, {d.clipId});
  ASSERT_EQ(linked.size(), 1U);
  EXPECT_EQ(std::tie(linked[0].sourceClipId, linked[0].hostClipId), std::tie(d.sound2, d.clipId));
  EXPECT_EQ(linked[0].style, nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
