#include "project/commands/timeline/beat_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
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
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;
using Ids = std::vector<std::uint64_t>;

constexpr std::int64_t kBeat = Frames(25);  // one second

// Music on A1 over 0-20 s with its beats shown, one a second from 0 s (analysed a third of a
// frame late, so they land inside frames and are moved onto their starts). The fixture's clip
// covers 0-4 s of V1. V2 and A2 are empty and unlocked, not targeted.
struct BeatProject : TimelineProject {
  std::uint64_t songId = 0;
  std::uint64_t music = 0;
  std::uint64_t v2 = AddTrack(TrackKind::Video);
  std::uint64_t a2 = AddTrack(TrackKind::Audio);

  BeatProject() {
    MediaItem song;
    song.path = u"/music/song.wav";
    song.name = u"song";
    song.audioStreams = 1;
    song.duration = Frames(1500);
    MediaBeats beats;
    for (int second = 0; second < 60; ++second)
      beats.ticks.push_back(second * kBeat + kFrame / 3);
    song.beats = beats;
    songId = project.AddMedia(song, 0).id;
    music = Place(audioTrackId, ClipKind::Audio, 0, 500, songId);
    Modify(music, [](Clip& clip) { clip.showBeats = true; });
  }

  // A clip of the kind the track takes.
  std::uint64_t At(std::uint64_t trackId, std::int64_t startFrame, std::int64_t frames) {
    const ClipKind kind =
        TrackById(trackId)->kind == TrackKind::Audio ? ClipKind::Audio : ClipKind::Video;
    return Place(trackId, kind, startFrame, frames);
  }
  void Link(std::uint64_t group, const Ids& clips) {
    for (const std::uint64_t id : clips)
      Modify(id, [group](Clip& clip) { clip.linkGroupId = group; });
    project.AdoptId(group);
    project.SetModified(false);
  }
  void SetSongBeats(std::int32_t stream, std::vector<std::int64_t> ticks) {
    MediaItem& song = *project.MutableMedia(songId);
    song.beats->streamIndex = stream;
    song.beats->ticks = std::move(ticks);
    project.SetModified(false);
  }

  std::vector<std::uint64_t> Links(std::uint64_t trackId) const {
    std::vector<std::uint64_t> links;
    for (const ClipHandle& clip : *TrackById(trackId)->clips)
      links.push_back(clip->linkGroupId);
    return links;
  }
};

const EditCase<BeatProject> kBeatEditsCuts[] = {
    {"a clip is cut at every beat inside it",
     [](auto& d) { return CutOnBeats(d.sequenceId, {d.clipId}); },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 25), FrameSpan(25, 25), FrameSpan(50, 25), FrameSpan(75, 25)}}},
    {"the pieces cut off a clip are cut at the later beats too",
     [](auto& d) { return CutOnBeats(d.sequenceId, {d.At(d.v2, 12, 50)}); },
     Applies{[](const auto& d) { return d.Spans(d.v2); },
             Spans{FrameSpan(12, 13), FrameSpan(25, 25), FrameSpan(50, 12)}}},
    {"a linked pair cut on four beats: each beat's right pieces share a new link group",
     [](auto& d) {
       const std::uint64_t picture = d.At(d.v2, 10, 100);
       d.Link(900, {picture, d.At(d.a2, 10, 100)});
       return CutOnBeats(d.sequenceId, {picture});
     },
     Applies{[](const auto& d) {
               const Ids video = d.Links(d.v2);
               const std::set<std::uint64_t> distinct(video.begin(), video.end());
               return std::tuple{video == d.Links(d.a2), video.size(), distinct.size(),
                                 video.empty() ? 0 : video.front(), distinct.contains(0)};
             },
             std::tuple{true, std::size_t{5}, std::size_t{5}, std::uint64_t{900}, false}}},
    {"a beat on a clip's start or end does not cut it",
     [](auto& d) { return CutOnBeats(d.sequenceId, {d.At(d.v2, 25, 25)}); }, ChangesNothing{}},
    {"a locked clip keeps its whole linked unit uncut",
     [](auto& d) {
       const std::uint64_t picture = d.At(d.v2, 10, 100);
       d.Link(900, {picture, d.At(d.a2, 10, 100)});
       d.SetTrack(d.a2, [](Track::Data& t) { t.locked = true; });
       return CutOnBeats(d.sequenceId, {picture});
     },
     Refuses{}},
    {"no clip shows beats",
     [](auto& d) {
       d.Modify(d.music, [](Clip& clip) { clip.showBeats = false; });
       return CutOnBeats(d.sequenceId, {d.clipId});
     },
     Refuses{}},
    {"selected clips that are all gone", [](auto& d) { return CutOnBeats(d.sequenceId, {999}); },
     Refuses{}},
};

TEST(BeatEditTest, CutOnBeats) {
  CheckEdits(kBeatEditsCuts);
}

const EditCase<BeatProject> kDistributions[] = {
    {"spread clips move onto successive beats from the first at the selection's start",
     [](auto& d) {
       return DistributeToBeats(d.sequenceId,
                                {d.At(d.v2, 150, 25), d.At(d.v2, 0, 25), d.At(d.v2, 75, 25)});
     },
     Applies{[](const auto& d) { return d.Spans(d.v2); },
             Spans{FrameSpan(0, 25), FrameSpan(25, 25), FrameSpan(50, 25)}}},
    {"beats where a clip outside the selection sits are passed over",
     [](auto& d) {
       d.At(d.v2, 25, 50);
       return DistributeToBeats(d.sequenceId, {d.At(d.v2, 0, 25), d.At(d.v2, 150, 25)});
     },
     Applies{[](const auto& d) { return d.Spans(d.v2); },
             Spans{FrameSpan(0, 25), FrameSpan(25, 50), FrameSpan(75, 25)}}},
    {"a linked pair moves as one",
     [](auto& d) {
       const std::uint64_t first = d.At(d.v2, 0, 25);
       const std::uint64_t picture = d.At(d.v2, 137, 25);
       d.Link(900, {picture, d.At(d.a2, 137, 25)});
       return DistributeToBeats(d.sequenceId, {first, picture});
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.v2), d.Spans(d.a2)};
             },
             std::tuple{Spans{FrameSpan(0, 25), FrameSpan(25, 25)}, Spans{FrameSpan(25, 25)}}}},
    {"clips already on successive beats",
     [](auto& d) {
       return DistributeToBeats(d.sequenceId,
                                {d.At(d.v2, 0, 25), d.At(d.v2, 25, 25), d.At(d.v2, 50, 25)});
     },
     ChangesNothing{}},
    {"every beat sits before the selection",
     [](auto& d) { return DistributeToBeats(d.sequenceId, {d.At(d.v2, 625, 25)}); }, Refuses{}},
    {"music is never moved onto its own beats",
     [](auto& d) { return DistributeToBeats(d.sequenceId, {d.music}); }, Refuses{}},
};

TEST(BeatEditTest, DistributeToBeats) {
  CheckEdits(kDistributions);
}

TEST(BeatEditTest, PlansCountWhatTheyWouldDo) {
  BeatProject d;
  const std::uint64_t first = d.At(d.v2, 0, 25);
  const std::uint64_t second = d.At(d.v2, 75, 25);
  const std::uint64_t third = d.At(d.v2, 150, 25);
  const BeatEditPlan cut = PlanCutOnBeats(d.Seq(), d.project, {d.clipId, first});
  EXPECT_EQ(cut.status, BeatEditStatus::Ready);
  EXPECT_EQ(cut.cuts, 3);
  EXPECT_EQ(cut.clipsAffected, 1);
  EXPECT_EQ(cut.beats.size(), 20u);
  EXPECT_EQ(cut.beats[1], kBeat) << "beats lie on the start of their frame";
  EXPECT_EQ(cut.targetClipIds, (Ids{std::min(d.clipId, first), std::max(d.clipId, first)}));

  const BeatEditPlan spread = PlanDistributeToBeats(d.Seq(), d.project, {third, first, second});
  EXPECT_EQ(spread.status, BeatEditStatus::Ready);
  EXPECT_EQ(spread.moves, (std::vector<BeatMove>{{second, d.v2, 3 * kBeat, kBeat},
                                                 {third, d.v2, 6 * kBeat, 2 * kBeat}}));
  EXPECT_EQ(spread.clipsAffected, 2);
  EXPECT_EQ(spread.unplacedClips, 0);

  // Beats up to 19 s: the unit at 18.5 s takes the last one, the one after it finds none.
  const std::uint64_t late = d.At(d.v2, 462, 5);
  const std::uint64_t later = d.At(d.v2, 487, 5);
  const BeatEditPlan tail = PlanDistributeToBeats(d.Seq(), d.project, {late, later});
  EXPECT_EQ(tail.status, BeatEditStatus::Ready);
  EXPECT_EQ(tail.unplacedClips, 1);
  EXPECT_EQ(tail.moves, (std::vector<BeatMove>{{late, d.v2, Frames(462), 19 * kBeat}}));
}

TEST(BeatEditTest, PlansTellWhyNothingCanBeDone) {
  const struct {
    const char* name;
    void (*setUp)(BeatProject&);
    BeatEditStatus status;
  } kCases[] = {
      {"beats ready", [](BeatProject&) {}, BeatEditStatus::Ready},
      {"no music shows beats",
       [](BeatProject& d) { d.Modify(d.music, [](Clip& clip) { clip.showBeats = false; }); },
       BeatEditStatus::NoBeatSource},
      {"the analysis is of another stream", [](BeatProject& d) { d.SetSongBeats(1, {0}); },
       BeatEditStatus::Analyzing},
      {"the analysis found no beats", [](BeatProject& d) { d.SetSongBeats(0, {}); },
       BeatEditStatus::NoPulse},
      {"an unanalysed second song does not matter once beats are found",
       [](BeatProject& d) {
         MediaItem other = *d.project.FindMedia(d.songId);
         other.path = u"/music/other.wav";
         other.beats.reset();
         other.id = 0;
         const std::uint64_t otherId = d.project.AddMedia(other, 0).id;
         const std::uint64_t clip = d.Place(d.a2, ClipKind::Audio, 0, 50, otherId);
         d.Modify(clip, [](Clip& c) { c.showBeats = true; });
       },
       BeatEditStatus::Ready},
      {"an offline song is not waited for",
       [](BeatProject& d) {
         d.SetSongBeats(1, {0});
         d.project.SetMediaAvailability(d.songId, true, 1);
         d.project.SetModified(false);
       },
       BeatEditStatus::NoBeatSource},
      {"the selected clip's track is locked",
       [](BeatProject& d) {
         for (const std::uint64_t track : {d.videoTrackId, d.v2})
           d.SetTrack(track, [](Track::Data& t) { t.locked = true; });
       },
       BeatEditStatus::Locked},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BeatProject d;
    c.setUp(d);
    EXPECT_EQ(PlanCutOnBeats(d.Seq(), d.project, {d.clipId}).status, c.status);
    EXPECT_EQ(PlanDistributeToBeats(d.Seq(), d.project, {d.At(d.v2, 112, 25)}).status, c.status);
  }
  BeatProject d;
  EXPECT_EQ(PlanCutOnBeats(d.Seq(), d.project, {999}).status, BeatEditStatus::NoSelection);
  EXPECT_EQ(CutOnBeats(d.sequenceId, {}), nullptr);
  EXPECT_EQ(DistributeToBeats(d.sequenceId, {}), nullptr);
  EXPECT_EQ(CutOnBeats(d.sequenceId, {1})->Label(), u"Cut on Beats");
  EXPECT_EQ(DistributeToBeats(d.sequenceId, {1})->Label(), u"Distribute to Beats");
}

TEST(BeatEditTest, BeatsFollowTheMusicClipsSourceRangeSpeedAndDirection) {
  BeatProject d;
  // Source 10-14 s at double speed from 1 s: two seconds on the timeline.
  d.Modify(d.music, [](Clip& clip) {
    clip.sourceIn = 10 * kBeat;
    clip.sourceOut = 14 * kBeat;
    clip.timelineStart = kBeat;
    clip.timelineDuration = 2 * kBeat;
    clip.speed.rate = {2, 1};
  });
  const std::int64_t third = kFrame / 3;
  std::vector<std::int64_t> forward;
  CollectBeatGuides(d.project, d.Seq(), {}, forward);
  EXPECT_EQ(forward,
            (std::vector<std::int64_t>{kBeat + third / 2, kBeat + kBeat / 2 + third / 2,
                                       2 * kBeat + third / 2, 2 * kBeat + kBeat / 2 + third / 2}));
  // Played backwards at normal speed, the source's last tick shows first: a beat just after
  // 10 s lands just before the clip's end.
  d.Modify(d.music, [](Clip& clip) {
    clip.speed = {.rate = {1, 1}, .reverse = true};
    clip.timelineDuration = 4 * kBeat;
  });
  std::vector<std::int64_t> backward;
  CollectBeatGuides(d.project, d.Seq(), {}, backward);
  EXPECT_EQ(backward, (std::vector<std::int64_t>{5 * kBeat - third - 1, 4 * kBeat - third - 1,
                                                 3 * kBeat - third - 1, 2 * kBeat - third - 1}));
  std::vector<std::int64_t> none;
  CollectBeatGuides(d.project, d.Seq(), {d.music}, none);
  EXPECT_TRUE(none.empty());
}

TEST(BeatEditTest, StatusNames) {
  const std::pair<std::int32_t, std::string_view> kNames[] = {
      {0, "ready"},     {1, "no_selection"},  {2, "no_beat_source"},
      {3, "analyzing"}, {4, "no_pulse"},      {5, "no_beats_in_range"},
      {6, "locked"},    {7, "nothing_to_do"}, {42, "nothing_to_do"},
  };
  for (const auto& [value, name] : kNames)
    EXPECT_EQ(BeatEditStatusName(static_cast<BeatEditStatus>(value)), name) << value;
}

}  // namespace
}  // namespace rhv::project::commands
