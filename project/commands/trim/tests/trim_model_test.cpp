// Ripple trim, roll, slip and slide checked against a model of the same edit in whole frames,
// written without the document: random small timelines from a fixed list of seeds, so a failure
// names the seed that repeats it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/trim/roll_edit.h"
#include "project/commands/trim/slip_slide.h"
#include "project/commands/trim/trim_clips.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;
using testing::kFrame;
using testing::TimelineProject;

constexpr std::int64_t kMediaFrames = 20;  // short, so source handles run out often
constexpr std::uint32_t kTimelines = 250;

// A clip in frames: where it sits and the first frame of the file it shows.
struct Piece {
  std::int64_t start = 0;
  std::int64_t length = 0;
  std::int64_t in = 0;

  std::int64_t End() const { return start + length; }
  friend bool operator==(const Piece&, const Piece&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << "{" << p.start << " +" << p.length << " from " << p.in << "}";
  }
};
using Lane = std::vector<Piece>;

// Both lanes after the edit, or nothing when it is refused.
struct Outcome {
  std::optional<std::vector<Lane>> lanes;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (!o.lanes) return out << "refused";
    for (const Lane& lane : *o.lanes) {
      out << "[";
      for (const Piece& p : lane)
        out << p;
      out << "] ";
    }
    return out;
  }
};

bool LaneSound(const Lane& lane) {
  for (std::size_t i = 0; i < lane.size(); ++i) {
    if (lane[i].start < 0 || lane[i].length < 1 || lane[i].in < 0 ||
        lane[i].in + lane[i].length > kMediaFrames) {
      return false;
    }
    if (i > 0 && lane[i - 1].End() > lane[i].start) return false;
  }
  return true;
}

Outcome Sound(std::vector<Lane> lanes) {
  for (Lane& lane : lanes) {
    std::sort(lane.begin(), lane.end(),
              [](const Piece& a, const Piece& b) { return a.start < b.start; });
    if (!LaneSound(lane)) return {};
  }
  return {std::move(lanes)};
}

// Two sync-locked video tracks of a few clips of a 20-frame file, mostly touching.
struct ModelTimeline : TimelineProject {
  std::uint64_t shortMediaId = 0;
  std::uint64_t v2 = 0;
  std::vector<std::vector<std::uint64_t>> ids;  // per lane, in timeline order
  std::vector<Lane> lanes;
  std::mt19937 random;

  explicit ModelTimeline(std::uint32_t seed) : random(seed) {
    MediaItem item;
    item.path = u"/footage/short.mov";
    item.duration = Frames(kMediaFrames);
    item.videoStreams = 1;
    shortMediaId = project.AddMedia(item, 0).id;
    // The fixture's own clip would sit under the generated ones.
    project.MutableSequence(sequenceId)->MutableTrack(videoTrackId)->RemoveClip(clipId);
    v2 = AddTrack(TrackKind::Video);
    for (std::uint64_t track : {videoTrackId, v2}) {
      Lane lane;
      std::vector<std::uint64_t> laneIds;
      std::int64_t at = Pick(0, 3);
      const std::int64_t count = Pick(2, 5);
      for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t length = Pick(1, 8);
        const std::int64_t in = Pick(0, kMediaFrames - length);
        laneIds.push_back(Place(track, ClipKind::Video, at, length, shortMediaId, in));
        lane.push_back({at, length, in});
        at += length + (Pick(0, 2) == 0 ? Pick(1, 3) : 0);
      }
      ids.push_back(laneIds);
      lanes.push_back(lane);
    }
    project.SetModified(false);
  }

  std::int64_t Pick(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  }

  Outcome Run(std::unique_ptr<crl::Command<Project>> command) {
    if (!command->Apply(project)) return {};
    std::vector<Lane> result;
    for (std::uint64_t track : {videoTrackId, v2}) {
      Lane lane;
      for (const ClipHandle& clip : *TrackById(track)->clips) {
        EXPECT_EQ(clip->timelineStart % kFrame, 0);
        EXPECT_EQ(clip->timelineDuration % kFrame, 0);
        EXPECT_EQ(clip->sourceIn % kFrame, 0);
        lane.push_back({clip->timelineStart / kFrame, clip->timelineDuration / kFrame,
                        clip->sourceIn / kFrame});
      }
      result.push_back(lane);
    }
    return {result};
  }
};

TEST(TrimModelTest, RippleTrimMatchesTheModel) {
  for (std::uint32_t seed = 1; seed <= kTimelines; ++seed) {
    SCOPED_TRACE(seed);
    ModelTimeline t(seed);
    const std::size_t index = static_cast<std::size_t>(t.Pick(0, t.lanes[0].size() - 1));
    const Piece piece = t.lanes[0][index];
    const bool tail = t.Pick(0, 1) == 1;
    const std::int64_t position = (tail ? piece.End() : piece.start) + t.Pick(-10, 10);
    if (position == (tail ? piece.End() : piece.start)) continue;

    std::vector<Lane> lanes = t.lanes;
    Piece& trimmed = lanes[0][index];
    std::int64_t shift = 0;
    if (tail) {
      trimmed.length = position - piece.start;
      shift = position - piece.End();
    } else {
      // The clip keeps its start; the source moves with the head, the end pulls what follows.
      trimmed.length = piece.End() - position;
      trimmed.in = piece.in + (position - piece.start);
      shift = piece.start - position;
    }
    for (Lane& lane : lanes) {
      for (Piece& p : lane) {
        if (&p != &trimmed && p.start >= piece.End()) p.start += shift;
      }
    }
    // The edge is trimmed where it is asked to go before the clip goes back to its start, so a
    // head is never taken below zero.
    const Outcome expected = trimmed.length < 1 || position < 0 ? Outcome{} : Sound(lanes);
    EXPECT_EQ(t.Run(TrimClip(t.sequenceId, t.ids[0][index], tail ? TrimEdge::Tail : TrimEdge::Head,
                             Frames(position), true)),
              expected);
  }
}

TEST(TrimModelTest, RollMatchesTheModel) {
  for (std::uint32_t seed = 1; seed <= kTimelines; ++seed) {
    SCOPED_TRACE(seed);
    ModelTimeline t(seed);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i + 1 < t.lanes[0].size(); ++i) {
      if (t.lanes[0][i].End() == t.lanes[0][i + 1].start) cuts.push_back(i);
    }
    if (cuts.empty()) continue;
    const std::size_t i = cuts[static_cast<std::size_t>(t.Pick(0, cuts.size() - 1))];
    const std::int64_t cut = t.lanes[0][i].End();
    const std::int64_t newCut = cut + t.Pick(-10, 10);

    std::vector<Lane> lanes = t.lanes;
    Piece& out = lanes[0][i];
    Piece& in = lanes[0][i + 1];
    const std::int64_t inEnd = in.End();
    out.length = newCut - out.start;
    in.in += newCut - cut;
    in.start = newCut;
    in.length = inEnd - newCut;
    const Outcome expected = newCut == cut || newCut < 0 ? Outcome{} : Sound(lanes);
    EXPECT_EQ(t.Run(RollEdit(t.sequenceId, t.videoTrackId, Frames(cut), Frames(newCut))), expected);
  }
}

// Some of the first lane's clips, in timeline (and id) order.
std::vector<std::size_t> PickClips(ModelTimeline& t) {
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < t.lanes[0].size(); ++i) {
    if (t.Pick(0, 2) == 0) chosen.push_back(i);
  }
  if (chosen.empty()) chosen.push_back(static_cast<std::size_t>(t.Pick(0, t.lanes[0].size() - 1)));
  return chosen;
}

std::vector<std::uint64_t> IdsOf(const ModelTimeline& t, const std::vector<std::size_t>& chosen) {
  std::vector<std::uint64_t> ids;
  for (std::size_t i : chosen)
    ids.push_back(t.ids[0][i]);
  return ids;
}

TEST(TrimModelTest, SlipMatchesTheModel) {
  for (std::uint32_t seed = 1; seed <= kTimelines; ++seed) {
    SCOPED_TRACE(seed);
    ModelTimeline t(seed);
    const std::vector<std::size_t> chosen = PickClips(t);
    std::int64_t delta = t.Pick(-10, 9);
    delta += delta >= 0 ? 1 : 0;

    // Dragged right shows earlier frames: bounded by the frames before the first shown one.
    std::int64_t offset = delta;
    for (std::size_t i : chosen) {
      const Piece& p = t.lanes[0][i];
      offset =
          offset > 0 ? std::min(offset, p.in) : std::max(offset, -(kMediaFrames - p.in - p.length));
    }
    std::vector<Lane> lanes = t.lanes;
    for (std::size_t i : chosen)
      lanes[0][i].in -= offset;
    const Outcome expected = offset == 0 ? Outcome{} : Sound(lanes);
    EXPECT_EQ(t.Run(SlipClipsByTimelineTicks(t.sequenceId, IdsOf(t, chosen), Frames(delta))),
              expected);
  }
}

TEST(TrimModelTest, SlideMatchesTheModel) {
  for (std::uint32_t seed = 1; seed <= kTimelines; ++seed) {
    SCOPED_TRACE(seed);
    ModelTimeline t(seed);
    const std::vector<std::size_t> chosen = PickClips(t);
    const std::set<std::size_t> slid(chosen.begin(), chosen.end());
    std::int64_t delta = t.Pick(-10, 9);
    delta += delta >= 0 ? 1 : 0;

    const Lane& before = t.lanes[0];
    Lane after = before;
    bool refused = false;
    for (std::size_t i : chosen) {
      after[i].start += delta;
      refused = refused || after[i].start < 0;
      // A touching neighbour that stays takes the move at the touching edge.
      if (i > 0 && slid.count(i - 1) == 0 && before[i - 1].End() == before[i].start) {
        after[i - 1].length = after[i].start - after[i - 1].start;
      }
      if (i + 1 < before.size() && slid.count(i + 1) == 0 &&
          before[i + 1].start == before[i].End()) {
        const std::int64_t end = after[i + 1].End();
        after[i + 1].in += after[i].End() - after[i + 1].start;
        after[i + 1].start = after[i].End();
        after[i + 1].length = end - after[i + 1].start;
      }
    }
    const Outcome expected = refused ? Outcome{} : Sound({after, t.lanes[1]});
    EXPECT_EQ(t.Run(SlideClips(t.sequenceId, IdsOf(t, chosen), Frames(delta))), expected);
  }
}

}  // namespace
}  // namespace rhv::project::commands
