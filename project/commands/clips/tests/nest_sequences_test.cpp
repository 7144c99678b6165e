#include "project/commands/clips/nest_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::AddPlainSequence;
using testing::Applies;
using testing::AudioTrackOf;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;
using testing::VideoTrackOf;

using Spans = std::vector<Span>;

// Three sequences to nest: "Picture" with 50 frames of picture and its sound, "Sound" with 30
// frames of sound only, and "Empty". The edited sequence's V1 holds the fixture's clip and one
// at 300; A1 is sync-locked with a clip at 280; a locked V2 has a clip at 260.
struct NestSequencesNestProject : TimelineProject {
  std::uint64_t picture = 0;
  std::uint64_t sound = 0;
  std::uint64_t empty = 0;
  std::uint64_t v2 = 0;

  NestSequencesNestProject() {
    picture = AddPlainSequence(project, u"Picture");
    AddInner(picture, ClipKind::Video, 50);
    AddInner(picture, ClipKind::Audio, 50);
    sound = AddPlainSequence(project, u"Sound");
    AddInner(sound, ClipKind::Audio, 30);
    empty = AddPlainSequence(project, u"Empty");
    Place(videoTrackId, ClipKind::Video, 300, 20);
    Place(audioTrackId, ClipKind::Audio, 280, 20);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Video, 260, 20);
    SetTrack(v2, [](Track::Data& t) { t.locked = true; });
  }

  void AddInner(std::uint64_t sequence, ClipKind kind, std::int64_t frames) {
    const std::uint64_t track =
        kind == ClipKind::Audio ? AudioTrackOf(project, sequence) : VideoTrackOf(project, sequence);
    Clip clip = testing::FrameClip(project.NextId(), kind, 0, frames, avMediaId);
    EXPECT_TRUE(project.MutableSequence(sequence)->MutableTrack(track)->InsertClip(clip));
    project.SetModified(false);
  }
};

std::unique_ptr<crl::Command<Project>> Nest(const NestSequencesNestProject& d, std::uint64_t track,
                                            std::vector<std::uint64_t> ids, std::int64_t at,
                                            EditMode mode = EditMode::Insert) {
  return NestSequences(d.sequenceId, track, std::move(ids), at, mode, std::nullopt);
}

const EditCase<NestSequencesNestProject> kNests[] = {
    {"three sequences inserted at 10 s land back to back and push what follows by their sum",
     [](auto& d) {
       return Nest(d, d.videoTrackId, {d.picture, d.sound, d.picture}, Frames(250));
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.v2)};
             },
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(250, 50), FrameSpan(300, 30),
                              FrameSpan(330, 50), FrameSpan(430, 20)},
                        Spans{FrameSpan(250, 50), FrameSpan(300, 30), FrameSpan(330, 50),
                              FrameSpan(410, 20)},
                        Spans{FrameSpan(260, 20)}}}},
    {"the nested picture and its sound are linked and named after the sequence",
     [](auto& d) { return Nest(d, d.videoTrackId, {d.picture}, Frames(200) + 3); },
     Applies{[](const auto& d) {
               const Clip& nested = d.ClipAt(d.videoTrackId, 1);
               const Clip& audio = d.ClipAt(d.audioTrackId, 0);
               return std::tuple{nested.kind,
                                 nested.timelineStart,
                                 nested.name,
                                 nested.nestedAudioOnTrack,
                                 nested.linkGroupId != 0,
                                 audio.linkGroupId == nested.linkGroupId,
                                 audio.sourceId == d.picture,
                                 nested.motion.positionX.constant};
             },
             std::tuple{ClipKind::Nested, Frames(200), std::u16string(u"Picture"), true, true, true,
                        true, 960.0}}},
    {"an audio track takes only the sound, unlinked",
     [](auto& d) { return Nest(d, d.audioTrackId, {d.sound}, Frames(400), EditMode::Overwrite); },
     Applies{[](const auto& d) {
               const Clip& audio = d.LastClipOf(d.audioTrackId);
               return std::tuple{d.Spans(d.videoTrackId).size(), audio.kind,
                                 audio.sourceId == d.sound, audio.linkGroupId};
             },
             std::tuple{std::size_t{2}, ClipKind::Audio, true, std::uint64_t{0}}}},
    {"a sequence with sound while every audio track is locked",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return Nest(d, d.videoTrackId, {d.sound}, Frames(400));
     },
     Refuses{}},
    {"a sequence with picture onto an audio track",
     [](auto& d) { return Nest(d, d.audioTrackId, {d.picture}, Frames(400)); }, Refuses{}},
    {"a transcript track",
     [](auto& d) { return Nest(d, d.AddTrack(TrackKind::Transcript), {d.sound}, Frames(400)); },
     Refuses{}},
    {"an empty sequence", [](auto& d) { return Nest(d, d.videoTrackId, {d.empty}, Frames(400)); },
     Refuses{}},
    {"the sequence in itself",
     [](auto& d) { return Nest(d, d.videoTrackId, {d.sequenceId}, Frames(400)); }, Refuses{}},
    {"a sequence that already holds the target",
     [](auto& d) {
       // Picture nests the edited sequence, so the edited sequence cannot nest Picture.
       Clip clip = testing::FrameClip(d.project.NextId(), ClipKind::Nested, 100, 10, d.sequenceId);
       EXPECT_TRUE(d.project.MutableSequence(d.picture)
                       ->MutableTrack(VideoTrackOf(d.project, d.picture))
                       ->InsertClip(clip));
       d.project.SetModified(false);
       return Nest(d, d.videoTrackId, {d.picture}, Frames(400));
     },
     Refuses{}},
    {"a locked target track", [](auto& d) { return Nest(d, d.v2, {d.picture}, Frames(400)); },
     Refuses{}},
    {"an overwrite whose end passes the tick range",
     [](auto& d) {
       return Nest(d, d.videoTrackId, {d.picture},
                   std::numeric_limits<std::int64_t>::max() - kFrame, EditMode::Overwrite);
     },
     Refuses{}},
    {"a new track at the top takes the picture",
     [](auto& d) {
       NewTrackRequest request;
       request.kind = TrackKind::Video;
       request.index = 0;
       return NestSequences(d.sequenceId, 0, d.picture, Frames(400), EditMode::Overwrite, request);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.NameAt(TrackKind::Video, 0), d.SpansAt(TrackKind::Video, 0)};
             },
             std::tuple{std::u16string(u"V3"), Spans{FrameSpan(400, 50)}}}},
};

TEST(NestSequencesTest, Cases) {
  CheckEdits(kNests);
}

TEST(NestSequencesTest, ASequenceWithSoundCreatesTheFirstAudioTrack) {
  testing::WithHistory<NestSequencesNestProject> d;
  Sequence::Data& data = d.project.MutableSequence(d.sequenceId)->Detach();
  data.audioTracks.clear();
  data.activeTracks.audio = 0;
  d.project.SetModified(false);
  ASSERT_EQ(d.Execute(Nest(d, d.videoTrackId, {d.sound}, Frames(400))), crl::kCommandApplied);
  ASSERT_EQ(d.Seq()->audioTracks.size(), 1u);
  EXPECT_EQ(d.Seq()->audioTracks[0]->name, u"A1");
  EXPECT_EQ(d.SpansAt(TrackKind::Audio, 0), (Spans{FrameSpan(400, 30)}));
}

TEST(NestSequencesTest, NoCommandForUnusableArguments) {
  NestSequencesNestProject d;
  NewTrackRequest transcript;
  transcript.kind = TrackKind::Transcript;
  NewTrackRequest two;
  two.wantsSecond = true;
  EXPECT_EQ(Nest(d, d.videoTrackId, {}, 0), nullptr);
  EXPECT_EQ(Nest(d, d.videoTrackId, {d.picture, 0}, 0), nullptr);
  EXPECT_EQ(Nest(d, d.videoTrackId, {d.picture}, -1), nullptr);
  EXPECT_EQ(Nest(d, 0, {d.picture}, 0), nullptr);
  EXPECT_EQ(NestSequences(0, d.videoTrackId, d.picture, 0, EditMode::Insert, std::nullopt),
            nullptr);
  EXPECT_EQ(NestSequences(d.sequenceId, 0, d.picture, 0, EditMode::Insert, transcript), nullptr);
  EXPECT_EQ(NestSequences(d.sequenceId, 0, d.picture, 0, EditMode::Insert, two), nullptr);
  EXPECT_EQ(Nest(d, d.videoTrackId, {d.picture}, 0)->Label(), u"Nest Sequence");
  EXPECT_EQ(Nest(d, d.videoTrackId, {d.picture, d.sound}, 0)->Label(), u"Nest Sequences");
}

}  // namespace
}  // namespace rhv::project::commands
