#include "project/commands/clips/clip_placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

ClipPlacement Placement(std::uint64_t trackId, ClipKind kind, std::uint64_t sourceId,
                        std::int64_t start, std::int64_t frames, std::int64_t sourceInFrame = 0) {
  ClipPlacement placement;
  placement.trackId = trackId;
  placement.clip.kind = kind;
  placement.clip.sourceId = sourceId;
  placement.clip.sourceIn = Frames(sourceInFrame);
  placement.clip.sourceOut = Frames(sourceInFrame + frames);
  placement.clip.timelineStart = start;
  placement.clip.timelineDuration = Frames(frames);
  return placement;
}

std::unique_ptr<crl::Command<Project>> Add(const TimelineProject& d,
                                           std::vector<ClipPlacement> placements, EditMode mode,
                                           bool linkBySource = false,
                                           std::optional<NewTrackRequest> request = std::nullopt,
                                           bool linkAll = false) {
  return AddClips(d.sequenceId, std::move(placements), mode, linkBySource, std::move(request), u"",
                  linkAll);
}

// V1 holds the fixture's 100 frames and a second clip at 300; A1 one at 0 and a sync-locked A2
// one at 200; V2 is locked and sync-locked, with a clip at 250.
struct InsertProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t a2 = 0;

  InsertProject() {
    Place(videoTrackId, ClipKind::Video, 300, 50);
    Place(audioTrackId, ClipKind::Audio, 0, 400);
    a2 = AddTrack(TrackKind::Audio);
    Place(a2, ClipKind::Audio, 200, 100);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Video, 250, 50);
    SetTrack(v2, [](Track::Data& t) { t.locked = true; });
  }
};

const EditCase<InsertProject> kInserts[] = {
    {"picture and sound inserted at 10 s push every unlocked sync-locked track by the longer",
     [](auto& d) {
       return Add(d,
                  {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(250), 60),
                   Placement(d.audioTrackId, ClipKind::Audio, d.avMediaId, Frames(250), 80)},
                  EditMode::Insert);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.a2),
                                 d.Spans(d.v2)};
             },
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(250, 60), FrameSpan(380, 50)},
                        Spans{FrameSpan(0, 250), FrameSpan(250, 80), FrameSpan(330, 150)},
                        Spans{FrameSpan(200, 50), FrameSpan(330, 50)},
                        Spans{FrameSpan(250, 50)}}}},
    {"an insert inside a clip splits it and lands in the opened gap",
     [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(40), 10)},
                  EditMode::Insert);
     },
     Applies{[](const auto& d) {
               const std::uint64_t v1 = d.videoTrackId;
               return std::tuple{d.Spans(v1), d.ClipAt(v1, 0).id == d.clipId,
                                 d.ClipAt(v1, 2).sourceIn, d.ClipAt(v1, 2).id != d.clipId};
             },
             std::tuple{Spans{FrameSpan(0, 40), FrameSpan(40, 10), FrameSpan(50, 60),
                              FrameSpan(310, 50)},
                        true, Frames(40), true}}},
    {"a start one tick before a frame lands on the frame before",
     [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(120) - 1, 10)},
                  EditMode::Overwrite);
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(119, 10), FrameSpan(300, 50)}}},
    {"overwriting the middle of a clip keeps its id on the left and gives the right a new one",
     [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(20), 30)},
                  EditMode::Overwrite);
     },
     Applies{[](const auto& d) {
               const std::uint64_t v1 = d.videoTrackId;
               return std::tuple{d.Spans(v1), d.ClipAt(v1, 0).id == d.clipId,
                                 d.ClipAt(v1, 2).id != d.clipId, d.ClipAt(v1, 2).sourceIn};
             },
             std::tuple{Spans{FrameSpan(0, 20), FrameSpan(20, 30), FrameSpan(50, 50),
                              FrameSpan(300, 50)},
                        true, true, Frames(50)}}},
    {"two placements that touch on one track",
     [](auto& d) {
       return Add(d,
                  {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(150), 10),
                   Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(160), 10)},
                  EditMode::Overwrite);
     },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId).size(); }, std::size_t{4}}},
    {"two placements that overlap by one tick",
     [](auto& d) {
       // Sound keeps tick lengths: the first clip ends one tick into the second.
       ClipPlacement audio = Placement(d.audioTrackId, ClipKind::Audio, d.avMediaId, Frames(410), 10);
       audio.clip.sourceOut += 1;
       const ClipPlacement next =
           Placement(d.audioTrackId, ClipKind::Audio, d.avMediaId, Frames(420), 10);
       return Add(d, {audio, next}, EditMode::Overwrite);
     },
     Refuses{}},
    {"a locked destination", [](auto& d) {
       return Add(d, {Placement(d.v2, ClipKind::Video, d.avMediaId, Frames(500), 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
    {"a sound clip on a picture track", [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Audio, d.avMediaId, Frames(500), 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
    {"a kind beyond the known ones", [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, static_cast<ClipKind>(12), 0, Frames(500), 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
    {"a track that is not there", [](auto& d) {
       return Add(d, {Placement(987654, ClipKind::Video, d.avMediaId, Frames(500), 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
    {"the sequence nested in itself", [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Nested, d.sequenceId, Frames(500), 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
    {"an overwrite whose end passes the tick range", [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, kMax - kFrame, 10)},
                  EditMode::Overwrite);
     },
     Refuses{}},
};

TEST(AddClipsTest, InsertAndOverwrite) {
  CheckEdits(kInserts);
}

const EditCase<TimelineProject> kLinks[] = {
    {"picture and two sounds of one range share one new link group; other media keeps its own",
     [](auto& d) {
       ClipPlacement other = Placement(d.videoTrackId, ClipKind::Video, d.mediaId, Frames(300), 10);
       other.clip.linkGroupId = 0;
       const std::uint64_t a2 = d.AddTrack(TrackKind::Audio);
       ClipPlacement second = Placement(a2, ClipKind::Audio, d.avMediaId, Frames(200), 20);
       second.clip.streamIndex = 1;
       return Add(d,
                  {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(200), 20),
                   Placement(d.audioTrackId, ClipKind::Audio, d.avMediaId, Frames(200), 20), second,
                   other},
                  EditMode::Overwrite, true);
     },
     Applies{[](const auto& d) {
               const std::uint64_t link = d.ClipAt(d.videoTrackId, 1).linkGroupId;
               return std::tuple{link != 0, d.ClipAt(d.audioTrackId, 0).linkGroupId == link,
                                 d.ClipAt(d.TrackAt(TrackKind::Audio, 1), 0).linkGroupId == link,
                                 d.ClipAt(d.videoTrackId, 2).linkGroupId};
             },
             std::tuple{true, true, true, std::uint64_t{0}}}},
    {"linking all of a single placement draws no link",
     [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(200), 20)},
                  EditMode::Overwrite, false, std::nullopt, true);
     },
     Applies{[](const auto& d) { return d.LastClipOf(d.videoTrackId).linkGroupId; },
             std::uint64_t{0}}},
    {"linking all gives every placement one link",
     [](auto& d) {
       return Add(d,
                  {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(200), 20),
                   Placement(d.audioTrackId, ClipKind::Audio, d.mediaId, Frames(400), 5)},
                  EditMode::Overwrite, false, std::nullopt, true);
     },
     Applies{[](const auto& d) {
               const std::uint64_t a = d.LastClipOf(d.videoTrackId).linkGroupId;
               const std::uint64_t b = d.LastClipOf(d.audioTrackId).linkGroupId;
               return a != 0 && a == b;
             },
             true}},
};

TEST(AddClipsTest, LinkGroups) {
  CheckEdits(kLinks);
}

std::optional<NewTrackRequest> TwoAudioTracks() {
  NewTrackRequest request;
  request.tracks = {{TrackKind::Audio, 0}, {TrackKind::Audio, 0}};
  return request;
}

ClipPlacement OnNewTrack(ClipPlacement placement, std::int32_t index) {
  placement.trackId = 0;
  placement.onNewTrack = true;
  placement.newTrackIndex = index;
  return placement;
}

const EditCase<TimelineProject> kNewTracks[] = {
    {"two new audio tracks, each taking its placement",
     [](auto& d) {
       return Add(d,
                  {OnNewTrack(Placement(0, ClipKind::Audio, d.avMediaId, Frames(10), 20), 0),
                   OnNewTrack(Placement(0, ClipKind::Audio, d.avMediaId, Frames(10), 30), 1)},
                  EditMode::Overwrite, false, TwoAudioTracks());
     },
     Applies{
         [](const auto& d) {
           std::vector<std::u16string> names;
           for (const Track& track : d.Seq()->audioTracks)
             names.push_back(track->name);
           return std::tuple{names, d.SpansAt(TrackKind::Audio, 0), d.SpansAt(TrackKind::Audio, 1)};
         },
         std::tuple{std::vector<std::u16string>{u"A3", u"A2", u"A1"}, Spans{FrameSpan(10, 30)},
                    Spans{FrameSpan(10, 20)}}}},
    {"a placement naming a third new track",
     [](auto& d) {
       return Add(d, {OnNewTrack(Placement(0, ClipKind::Audio, d.avMediaId, Frames(10), 20), 2)},
                  EditMode::Overwrite, false, TwoAudioTracks());
     },
     Refuses{}},
    {"a picture placement on a new sound track",
     [](auto& d) {
       return Add(d, {OnNewTrack(Placement(0, ClipKind::Video, d.avMediaId, Frames(10), 20), 0)},
                  EditMode::Overwrite, false, TwoAudioTracks());
     },
     Refuses{}},
    {"the first and second track of a request take the clips that fit them",
     [](auto& d) {
       NewTrackRequest request;
       request.kind = TrackKind::Video;
       request.index = 0;
       request.wantsSecond = true;
       request.secondKind = TrackKind::Audio;
       return Add(d,
                  {OnNewTrack(Placement(0, ClipKind::Audio, d.avMediaId, Frames(10), 20), -1),
                   OnNewTrack(Placement(0, ClipKind::Video, d.avMediaId, Frames(10), 20), -1)},
                  EditMode::Overwrite, false, request);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.NameAt(TrackKind::Video, 0), d.SpansAt(TrackKind::Video, 0),
                                 d.NameAt(TrackKind::Audio, 1), d.SpansAt(TrackKind::Audio, 1)};
             },
             std::tuple{std::u16string(u"V2"), Spans{FrameSpan(10, 20)}, std::u16string(u"A2"),
                        Spans{FrameSpan(10, 20)}}}},
};

TEST(AddClipsTest, NewTracks) {
  CheckEdits(kNewTracks);
}

// A photo of 400 x 200 pixels in the 1920 x 1080 sequence.
struct ClipPlacementPhotoProject : TimelineProject {
  std::uint64_t photoId = 0;

  ClipPlacementPhotoProject() {
    MediaItem photo;
    photo.path = u"/photos/dog.png";
    photo.stillImage = true;
    photo.videoStreams = 1;
    photo.width = 400;
    photo.height = 200;
    photo.duration = Frames(125);
    photoId = project.AddMedia(photo, 0).id;
    project.SetModified(false);
  }
};

const auto kPlacedMotion = [](const auto& d) {
  const Motion& motion = d.LastClipOf(d.videoTrackId).motion;
  return std::tuple{motion.positionX.constant, motion.positionY.constant, motion.anchorX.constant,
                    motion.anchorY.constant, motion.scale.constant};
};

const EditCase<ClipPlacementPhotoProject> kMotion[] = {
    {"a still without a scale mode is fitted into the frame",
     [](auto& d) {
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.photoId, Frames(200), 20)},
                  EditMode::Overwrite);
     },
     Applies{kPlacedMotion, std::tuple{960.0, 540.0, 200.0, 100.0, 480.0}}},
    {"a still fitting by its scale mode is anchored on its centre",
     [](auto& d) {
       ClipPlacement placement =
           Placement(d.videoTrackId, ClipKind::Video, d.photoId, Frames(200), 20);
       placement.clip.motion.scaleMode = ScaleMode::AspectFit;
       return Add(d, {placement}, EditMode::Overwrite);
     },
     Applies{kPlacedMotion, std::tuple{960.0, 540.0, 200.0, 100.0, 100.0}}},
    {"a motion someone positioned stays",
     [](auto& d) {
       ClipPlacement placement =
           Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(200), 20);
       placement.clip.motion.positionX = Curve(10.0);
       return Add(d, {placement}, EditMode::Overwrite);
     },
     Applies{kPlacedMotion, std::tuple{10.0, 0.0, 0.0, 0.0, 100.0}}},
};

TEST(AddClipsTest, MotionOfPlacedClips) {
  CheckEdits(kMotion);
}

// The clip at the insertion point carries an effect; the piece split off it takes a new one.
const EditCase<TimelineProject> kEffectIds[] = {
    {"a split clip's right piece takes fresh effect ids",
     [](auto& d) {
       d.Modify(d.clipId, [&d](Clip& clip) {
         clip.effects.resize(1);
         clip.effects[0].id = d.project.NextId();
       });
       return Add(d, {Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, Frames(40), 10)},
                  EditMode::Insert);
     },
     Applies{[](const auto& d) {
               const Clip& left = d.ClipAt(d.videoTrackId, 0);
               const Clip& right = d.ClipAt(d.videoTrackId, 2);
               return !right.effects.empty() && left.effects[0].id != right.effects[0].id;
             },
             true}},
};

TEST(AddClipsTest, SplitPiecesKeepEffectIdsUnique) {
  CheckEdits(kEffectIds);
}

TEST(AddClipsTest, NoCommandForWhatCannotBePlaced) {
  TimelineProject d;
  const ClipPlacement good = Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, 0, 10);
  ClipPlacement noTrack = good;
  noTrack.trackId = 0;
  ClipPlacement empty = good;
  empty.clip.timelineDuration = 0;
  ClipPlacement onNew = good;
  onNew.onNewTrack = true;
  NewTrackRequest twice;
  twice.wantsSecond = true;
  twice.kind = twice.secondKind = TrackKind::Audio;
  EXPECT_EQ(AddClips(d.sequenceId, {}, EditMode::Insert, false, std::nullopt, u"", false), nullptr);
  EXPECT_EQ(AddClips(d.sequenceId, {noTrack}, EditMode::Insert, false, std::nullopt, u"", false),
            nullptr);
  EXPECT_EQ(AddClips(d.sequenceId, {empty}, EditMode::Insert, false, std::nullopt, u"", false),
            nullptr);
  EXPECT_EQ(AddClips(d.sequenceId, {onNew}, EditMode::Insert, false, std::nullopt, u"", false),
            nullptr);
  EXPECT_EQ(AddClips(d.sequenceId, {good}, EditMode::Insert, false, twice, u"", false), nullptr);
}

TEST(AddClipsTest, Labels) {
  TimelineProject d;
  const ClipPlacement good = Placement(d.videoTrackId, ClipKind::Video, d.avMediaId, 0, 10);
  struct Case {
    EditMode mode;
    std::optional<NewTrackRequest> request;
    std::u16string label;
    std::u16string expected;
  };
  const Case cases[] = {
      {EditMode::Insert, std::nullopt, u"", u"Insert"},
      {EditMode::Overwrite, std::nullopt, u"", u"Overwrite"},
      {static_cast<EditMode>(7), std::nullopt, u"", u"Overwrite"},
      {EditMode::Insert, NewTrackRequest{}, u"", u"Add Track and Clip"},
      {EditMode::Insert, NewTrackRequest{}, u"Add Music", u"Add Music"},
  };
  for (const Case& c : cases) {
    const auto command = AddClips(d.sequenceId, {good}, c.mode, false, c.request, c.label, false);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Label(), c.expected);
  }
}

}  // namespace
}  // namespace rhv::project::commands
