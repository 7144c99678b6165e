#include "project/commands/clips/paste_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::FrameClip;
using testing::Frames;
using testing::FrameSpan;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;
using testing::WithHistory;

// V1 (active): the fixture's clip 0-100 and `later` 300-350. V2, V3 empty. A1 (active) empty.
struct PasteProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t v3 = 0;
  std::uint64_t later = 0;
  std::shared_ptr<PasteClipsResult> result = std::make_shared<PasteClipsResult>();

  PasteProject() {
    v2 = AddTrack(TrackKind::Video);
    v3 = AddTrack(TrackKind::Video);
    later = Place(videoTrackId, ClipKind::Video, 300, 50);
    SetActive(TrackKind::Video, videoTrackId);
    SetActive(TrackKind::Audio, audioTrackId);
  }

  void SetActive(TrackKind kind, std::uint64_t trackId) {
    SequenceActiveTracks& active = project.MutableSequence(sequenceId)->Detach().activeTracks;
    (kind == TrackKind::Audio ? active.audio : active.video) = trackId;
    project.SetModified(false);
  }
};

// A clip copied from row `index` of its kind, 2 seconds from frame `start`.
ClipboardEntry Copied(const PasteProject& d, ClipKind kind, std::int32_t index, std::int64_t start,
                      std::uint64_t link = 0) {
  Clip clip = FrameClip(9000 + static_cast<std::uint64_t>(index), kind, start, 50, d.avMediaId);
  clip.linkGroupId = link;
  Effect effect;
  effect.id = 9100;
  effect.type = kind == ClipKind::Audio ? EffectType{42} : EffectType{0};
  clip.effects.push_back(effect);
  return {clip, kind == ClipKind::Audio ? TrackKind::Audio : TrackKind::Video, index, 0};
}

std::unique_ptr<crl::Command<Project>> Paste(const PasteProject& d,
                                             std::vector<ClipboardEntry> entries,
                                             std::int64_t origin, std::int64_t time,
                                             EditMode mode = EditMode::Overwrite) {
  return PasteClips(d.sequenceId, {std::move(entries), origin, 0}, time, mode, d.result);
}

const auto kRows = [](const auto& d) {
  return std::vector{d.SpansAt(TrackKind::Video, 0), d.SpansAt(TrackKind::Video, 1),
                     d.SpansAt(TrackKind::Video, 2), d.SpansAt(TrackKind::Video, 3)};
};
using Rows = std::vector<std::vector<Span>>;

const EditCase<PasteProject> kPasteClipsCases[] = {
    {"rows 2 and 3 land on the active row and the one above, at the paste time",
     [](auto& d) {
       return Paste(d, {Copied(d, ClipKind::Video, 1, 300), Copied(d, ClipKind::Video, 2, 320)},
                    Frames(300), Frames(150));
     },
     Applies{kRows, Rows{{FrameSpan(0, 100), FrameSpan(150, 50), FrameSpan(300, 50)},
                         {FrameSpan(170, 50)},
                         {},
                         {}}},
     [](const auto& d) { EXPECT_EQ(d.result->clipIds.size(), 2u); }},
    {"rows 1 and 3 from an active V2 reach a new V4",
     [](auto& d) {
       d.SetActive(TrackKind::Video, d.v2);
       return Paste(d, {Copied(d, ClipKind::Video, 0, 0), Copied(d, ClipKind::Video, 2, 0)}, 0, 0);
     },
     Applies{[](const auto& d) {
               return std::pair{kRows(d), d.NameAt(TrackKind::Video, 3)};
             },
             std::pair{Rows{{FrameSpan(0, 100), FrameSpan(300, 50)},
                            {FrameSpan(0, 50)},
                            {},
                            {FrameSpan(0, 50)}},
                       std::u16string(u"V4")}}},
    {"a paste time inside a frame lands on its start",
     [](auto& d) {
       d.SetActive(TrackKind::Video, d.v2);
       return Paste(d, {Copied(d, ClipKind::Video, 0, 300)}, Frames(300), Frames(1) / 2);
     },
     Applies{[](const auto& d) { return d.Spans(d.v2); }, std::vector<Span>{FrameSpan(0, 50)}}},
    {"a linked pair stays linked under a new link group",
     [](auto& d) {
       return Paste(d, {Copied(d, ClipKind::Video, 0, 0, 77), Copied(d, ClipKind::Audio, 0, 0, 77)},
                    0, Frames(150));
     },
     Applies{[](const auto& d) {
               const std::uint64_t video = d.ClipAt(d.videoTrackId, 1).linkGroupId;
               const std::uint64_t audio = d.ClipAt(d.audioTrackId, 0).linkGroupId;
               return std::pair{video == audio, video != 77 && video != 0};
             },
             std::pair{true, true}}},
    {"no active audio track for an audio clip",
     [](auto& d) {
       d.SetActive(TrackKind::Audio, 0);
       return Paste(d, {Copied(d, ClipKind::Audio, 0, 0)}, 0, 0);
     },
     Refuses{},
     [](const auto& d) {
       EXPECT_EQ(d.result->message,
                 u"Select an unlocked Audio destination track, then paste again. Add one if none "
                 u"exists.");
     }},
    {"an audio clip copied from a video row",
     [](auto& d) {
       ClipboardEntry entry = Copied(d, ClipKind::Audio, 0, 0);
       entry.trackKind = TrackKind::Video;
       return Paste(d, {entry}, 0, Frames(150));
     },
     Refuses{}},
    {"paste insert moves later material right by the pasted span",
     [](auto& d) {
       return Paste(d, {Copied(d, ClipKind::Video, 0, 0)}, 0, Frames(250), EditMode::Insert);
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             std::vector<Span>{FrameSpan(0, 100), FrameSpan(250, 50), FrameSpan(350, 50)}}},
};

TEST(PasteClipsTest, Edits) {
  CheckEdits(kPasteClipsCases);
}

// PasteProject with a transcript track on the target (active), a second sequence `source` with
// a transcript track of its own, and `outer`, which shows the target as a nested clip.
struct ElsewhereProject : PasteProject {
  std::uint64_t transcriptTrack = AddTrack(TrackKind::Transcript);
  std::uint64_t source = testing::AddPlainSequence(project, u"Source");
  std::uint64_t sourceTranscriptTrack = project.NextId();
  std::uint64_t outer = testing::AddPlainSequence(project, u"Outer");

  ElsewhereProject() {
    project.MutableSequence(source)->AddTranscriptTrack(sourceTranscriptTrack, u"Transcript 1");
    Sequence& shell = *project.MutableSequence(outer);
    Clip nested = FrameClip(project.NextId(), ClipKind::Nested, 0, 50, sequenceId);
    EXPECT_TRUE(shell.MutableTracksOfKind(TrackKind::Video).front().InsertClip(nested));
    project.MutableSequence(sequenceId)->Detach().activeTracks.transcript = transcriptTrack;
    project.SetModified(false);
  }

  // A nested clip of the sequence, copied from row 0 at frame 0.
  static ClipboardEntry NestedOf(std::uint64_t sequence) {
    return {FrameClip(9300, ClipKind::Nested, 0, 50, sequence), TrackKind::Video, 0, 0};
  }
  // A clip whose captions read the source's transcript track, and a transcript clip of that
  // track, both copied from frame 0.
  ClipboardEntry Captioned() const {
    ClipboardEntry entry = Copied(*this, ClipKind::Video, 0, 0);
    Effect captions;
    captions.id = 9400;
    captions.type = EffectType{125};
    EffectParam track;
    track.name = u"Source Track";
    track.kind = EffectParamKind::Reference;
    track.reference = sourceTranscriptTrack;
    captions.params.push_back(track);
    entry.clip.effects = {captions};
    return entry;
  }
  ClipboardEntry Transcript() const {
    return {FrameClip(9500, ClipKind::Transcript, 0, 50, avMediaId), TrackKind::Transcript, 0,
            sourceTranscriptTrack};
  }
  std::unique_ptr<crl::Command<Project>> PasteFromSource(std::vector<ClipboardEntry> entries) {
    return PasteClips(sequenceId, {std::move(entries), 0, source}, Frames(150), EditMode::Overwrite,
                      result);
  }
  // What the captions of the clip pasted at frame 150 of V1 read: the track and its sequence.
  std::pair<std::uint64_t, std::uint64_t> CaptionSource() const {
    const Clip& pasted = ClipAt(videoTrackId, 1);
    if (pasted.effects.empty() || pasted.effects[0].params.empty()) return {0, 0};
    const EffectParam& track = pasted.effects[0].params[0];
    return {track.reference, track.referenceScope};
  }
};

const EditCase<ElsewhereProject> kElsewhere[] = {
    {"a nested clip of another sequence pastes as a clip of that sequence",
     [](auto& d) {
       return PasteClips(d.sequenceId, {{ElsewhereProject::NestedOf(d.source)}, 0, 0}, Frames(150),
                         EditMode::Overwrite, d.result);
     },
     Applies{[](const auto& d) { return d.ClipAt(d.videoTrackId, 1).sourceId == d.source; }, true}},
    {"a sequence's nested clip pasted into itself",
     [](auto& d) {
       return PasteClips(d.sequenceId, {{ElsewhereProject::NestedOf(d.sequenceId)}, 0, 0},
                         Frames(150), EditMode::Overwrite, d.result);
     },
     Refuses{}},
    {"a sequence pasted into a sequence it shows",
     [](auto& d) {
       return PasteClips(d.sequenceId, {{ElsewhereProject::NestedOf(d.outer)}, 0, 0}, Frames(150),
                         EditMode::Overwrite, d.result);
     },
     Refuses{}},
    {"captions read the transcript track pasted with them",
     [](auto& d) {
       return d.PasteFromSource({d.Transcript(), d.Captioned()});
     },
     Applies{[](const auto& d) {
               return d.CaptionSource() == std::pair{d.transcriptTrack, d.sequenceId};
             },
             true}},
    {"captions whose transcript track stayed behind keep reading the sequence they came from",
     [](auto& d) { return d.PasteFromSource({d.Captioned()}); },
     Applies{[](const auto& d) {
               return d.CaptionSource() == std::pair{d.sourceTranscriptTrack, d.source};
             },
             true}},
};

TEST(PasteClipsTest, NestingAndCaptionsAcrossSequences) {
  CheckEdits(kElsewhere);
}

TEST(PasteClipsTest, EveryPasteHasItsOwnIds) {
  WithHistory<PasteProject> d;
  const auto pair = [&d] {
    return std::vector{Copied(d, ClipKind::Video, 0, 0, 77), Copied(d, ClipKind::Audio, 0, 0, 77)};
  };
  ASSERT_EQ(d.Execute(Paste(d, pair(), 0, Frames(150))), crl::kCommandApplied);
  const std::vector<std::uint64_t> first = d.result->clipIds;
  ASSERT_EQ(d.Execute(Paste(d, pair(), 0, Frames(400))), crl::kCommandApplied);
  const std::vector<std::uint64_t> second = d.result->clipIds;
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first, second);
  const Clip* a = d.FindClip(first[0]);
  const Clip* b = d.FindClip(second[0]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->linkGroupId, b->linkGroupId);
  EXPECT_NE(a->effects[0].id, b->effects[0].id);
}

TEST(PasteClipsTest, CommandsAndLabels) {
  EXPECT_EQ(PasteClips(1, {}, 0, EditMode::Overwrite, nullptr), nullptr);
  ClipboardContents one;
  one.clips.push_back({});
  EXPECT_EQ(PasteClips(1, one, 0, EditMode::Overwrite, nullptr)->Label(), u"Paste");
  EXPECT_EQ(PasteClips(1, one, 0, EditMode::Insert, nullptr)->Label(), u"Paste Insert");
}

}  // namespace
}  // namespace rhv::project::commands
