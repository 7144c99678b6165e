#include "project/commands/timeline/remove_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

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
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

// V1: the fixture's clip 0-100, `b` 100-150, `c` 200-250. A1: `sound` 0-100 linked to the
// fixture's clip, `music` 150-300. V2 (sync-locked, not targeted): `title` 50-120 and `end`
// 400-420.
struct RemoveProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t sound = 0;
  std::uint64_t music = 0;
  std::uint64_t v2 = 0;
  std::uint64_t title = 0;
  std::uint64_t end = 0;

  RemoveProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50);
    c = Place(videoTrackId, ClipKind::Video, 200, 50);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    music = Place(audioTrackId, ClipKind::Audio, 150, 150);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 900; });
    project.AdoptId(900);
    v2 = AddTrack(TrackKind::Video);
    title = Place(v2, ClipKind::Video, 50, 70);
    end = Place(v2, ClipKind::Video, 400, 20);
    SetTrack(v2, [](Track::Data& t) { t.targeted = false; });
  }
};

const auto kRemoveClipsAll = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.v2)};
};

std::unique_ptr<crl::Command<Project>> Ripple(const RemoveProject& d,
                                              std::vector<std::uint64_t> ids) {
  return RemoveClips(d.sequenceId, std::move(ids), DeleteMode::CloseGap);
}

const EditCase<RemoveProject> kRemovals[] = {
    {"clearing leaves the gap",
     [](auto& d) { return RemoveClips(d.sequenceId, {d.b, d.b}, DeleteMode::LeaveGap); },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(200, 50)}}},
    {"a linked picture and sound ripple as one gap on both and on sync-locked tracks",
     [](auto& d) { return Ripple(d, {d.clipId, d.sound}); },
     Applies{kRemoveClipsAll, std::tuple{Spans{FrameSpan(0, 50), FrameSpan(100, 50)},
                              Spans{FrameSpan(50, 150)},
                              Spans{FrameSpan(50, 70), FrameSpan(300, 20)}}}},
    {"two separate clips of one track close both gaps, the later first",
     [](auto& d) {
       // Closing the earlier gap first would carry this clip below the later gap's end.
       d.Place(d.v2, ClipKind::Video, 260, 10);
       return Ripple(d, {d.b, d.c});
     },
     Applies{[](const auto& d) { return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.v2)}; },
             std::tuple{Spans{FrameSpan(0, 100)},
                        Spans{FrameSpan(50, 70), FrameSpan(160, 10), FrameSpan(300, 20)}}}},
    {"clips ending within a frame of each other close by the longer",
     [](auto& d) {
       // `late` ends 10 ticks after c: one gap, closed by c's 50 frames from the later end.
       const std::uint64_t late = d.Place(d.v2, ClipKind::Video, 225, 25);
       d.Modify(late, [](Clip& clip) { clip.timelineStart += 10; });
       return Ripple(d, {d.c, late});
     },
     Applies{[](const auto& d) { return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.v2)}; },
             std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50)},
                        Spans{FrameSpan(50, 70), FrameSpan(350, 20)}}}},
    {"ripple deleting only clips of locked tracks",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Ripple(d, {d.b, d.c});
     },
     Refuses{}},
    {"clearing only clips of locked tracks",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return RemoveClips(d.sequenceId, {d.b, 987654}, DeleteMode::LeaveGap);
     },
     Refuses{}},
};

TEST(RemoveClipsTest, ClearAndRippleDelete) {
  CheckEdits(kRemovals);
}

const EditCase<RemoveProject> kRanges[] = {
    {"lifting a range inside a clip cuts out its middle",
     [](auto& d) {
       d.Modify(d.clipId, [&d](Clip& clip) {
         clip.effects.resize(1);
         clip.effects[0].id = d.project.NextId();
       });
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.targeted = false; });
       return RemoveRange(d.sequenceId, Frames(20) + 5, Frames(60) + 5, DeleteMode::LeaveGap);
     },
     Applies{[](const auto& d) {
               const Clip& left = d.ClipAt(d.videoTrackId, 0);
               const Clip& right = d.ClipAt(d.videoTrackId, 1);
               return std::tuple{d.Spans(d.videoTrackId), right.id != d.clipId,
                                 !right.effects.empty() && right.effects[0].id != left.effects[0].id,
                                 right.sourceIn};
             },
             std::tuple{Spans{FrameSpan(0, 20), FrameSpan(60, 40), FrameSpan(100, 50),
                              FrameSpan(200, 50)},
                        true, true, Frames(60)}}},
    {"extracting closes the range on targeted tracks and moves untargeted sync-locked ones",
     [](auto& d) { return RemoveRange(d.sequenceId, Frames(120), Frames(170), DeleteMode::CloseGap); },
     Applies{kRemoveClipsAll, std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 20), FrameSpan(150, 50)},
                              Spans{FrameSpan(0, 100), FrameSpan(120, 130)},
                              Spans{FrameSpan(50, 70), FrameSpan(350, 20)}}}},
    {"lifting where no targeted track has a clip",
     [](auto& d) { return RemoveRange(d.sequenceId, Frames(500), Frames(600), DeleteMode::LeaveGap); },
     ChangesNothing{}},
    {"a range shorter than a frame",
     [](auto& d) { return RemoveRange(d.sequenceId, Frames(10) + 1, Frames(10) + 9, DeleteMode::LeaveGap); },
     Refuses{}},
};

TEST(RemoveRangeTest, LiftAndExtract) {
  CheckEdits(kRanges);
}

const EditCase<RemoveProject> kGaps[] = {
    {"the gap closes on its track and on empty sync-locked stretches",
     [](auto& d) { return DeleteGap(d.sequenceId, d.videoTrackId, Frames(150), Frames(200)); },
     Applies{kRemoveClipsAll, std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(150, 50)},
                              Spans{FrameSpan(0, 100), FrameSpan(150, 150)},
                              Spans{FrameSpan(50, 70), FrameSpan(350, 20)}}}},
    {"a sync-locked track with material in the gap stays",
     [](auto& d) { return DeleteGap(d.sequenceId, d.v2, Frames(120), Frames(400)); },
     Applies{kRemoveClipsAll, std::tuple{Spans{FrameSpan(0, 100), FrameSpan(100, 50), FrameSpan(200, 50)},
                              Spans{FrameSpan(0, 100), FrameSpan(150, 150)},
                              Spans{FrameSpan(50, 70), FrameSpan(120, 20)}}}},
    {"a gap end one tick short of the next clip",
     [](auto& d) { return DeleteGap(d.sequenceId, d.videoTrackId, Frames(150), Frames(200) - 1); },
     Refuses{}},
    {"a stretch that is not a gap",
     [](auto& d) { return DeleteGap(d.sequenceId, d.videoTrackId, Frames(50), Frames(100)); },
     Refuses{}},
    {"a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return DeleteGap(d.sequenceId, d.videoTrackId, Frames(150), Frames(200));
     },
     Refuses{}},
};

TEST(DeleteGapTest, Gaps) {
  CheckEdits(kGaps);
}

TEST(RemoveClipsTest, LabelsAndNoCommand) {
  RemoveProject d;
  EXPECT_EQ(RemoveClips(d.sequenceId, {}, DeleteMode::CloseGap), nullptr);
  EXPECT_EQ(RemoveClips(d.sequenceId, {d.b}, DeleteMode::CloseGap)->Label(), u"Ripple Delete");
  EXPECT_EQ(RemoveClips(d.sequenceId, {d.b}, static_cast<DeleteMode>(5))->Label(), u"Clear");
  EXPECT_EQ(RemoveRange(d.sequenceId, 0, 1, DeleteMode::CloseGap)->Label(), u"Extract");
  EXPECT_EQ(RemoveRange(d.sequenceId, 0, 1, DeleteMode::LeaveGap)->Label(), u"Lift");
  EXPECT_EQ(DeleteGap(d.sequenceId, d.v2, 0, 1)->Label(), u"Delete Gap");
}

}  // namespace
}  // namespace rhv::project::commands
