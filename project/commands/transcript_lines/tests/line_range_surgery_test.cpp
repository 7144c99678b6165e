#include "project/commands/transcript_lines/line_range_surgery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "project/clips/testing/timeline_units.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;

// Picture on V1 and sound on A1 linked, and a transcript on T1 with a link of its own, all over
// frames 0 to 100; the transcript has a word and a break on each side of frame 30.
struct CutTracks : testing::TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t sound = 0;
  std::uint64_t transcript = 0;

  CutTracks() {
    t1 = AddTrack(TrackKind::Transcript);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    transcript = Place(t1, ClipKind::Transcript, 0, 100);
    const std::uint64_t link = project.NextId();
    const std::uint64_t own = project.NextId();
    Modify(clipId, [&](Clip& c) { c.linkGroupId = link; });
    Modify(sound, [&](Clip& c) { c.linkGroupId = link; });
    Modify(transcript, [&](Clip& c) {
      c.linkGroupId = own;
      c.transcript.words = {{Frames(0), Frames(10), u"before"}, {Frames(50), Frames(60), u"after"}};
      c.transcript.breakTicks = {Frames(5), Frames(50)};
    });
  }
  Sequence& Mutable() { return *project.MutableSequence(sequenceId); }
};

TEST(SplitTracksAtTest, CutPiecesKeepTheirLinksAndTheirWords) {
  CutTracks d;
  ASSERT_TRUE(
      SplitTracksAt(d.project, d.Mutable(), {d.videoTrackId, d.audioTrackId, d.t1}, Frames(30)));
  const Clip& picture = d.ClipAt(d.videoTrackId, 1);
  const Clip& sound = d.ClipAt(d.audioTrackId, 1);
  EXPECT_EQ(picture.timelineStart, Frames(30));
  EXPECT_NE(picture.linkGroupId, 0u);
  EXPECT_NE(picture.linkGroupId, d.FindClip(d.clipId)->linkGroupId);
  EXPECT_EQ(sound.linkGroupId, picture.linkGroupId) << "pieces cut together stay linked";
  EXPECT_EQ(d.ClipAt(d.t1, 1).linkGroupId, 0u) << "a piece cut alone is linked to nothing";

  const Transcript& left = d.ClipAt(d.t1, 0).transcript;
  const Transcript& right = d.ClipAt(d.t1, 1).transcript;
  ASSERT_EQ(left.words.size(), 1u);
  ASSERT_EQ(right.words.size(), 1u);
  EXPECT_EQ(left.words[0].text, u"before");
  EXPECT_EQ(right.words[0].text, u"after");
  EXPECT_EQ(left.breakTicks, std::vector<std::int64_t>{Frames(5)});
  EXPECT_EQ(right.breakTicks, std::vector<std::int64_t>{Frames(50)});
}

TEST(SplitTracksAtTest, AMissingTrackCutsNothing) {
  CutTracks d;
  const Sequence before = d.Seq();
  EXPECT_FALSE(SplitTracksAt(d.project, d.Mutable(), {d.videoTrackId, 999}, Frames(30)));
  EXPECT_TRUE(d.Seq()->videoTracks.front().SharesDataWith(before->videoTracks.front()));
}

TEST(MoveTranscriptGroupsTest, GroupsThatMeetAreOrderedLongestFirst) {
  const std::vector<LineRange> ranges{{Frames(10), Frames(20)}};
  // Frames 10 to 20 dropped at 30, which is 20 once they are lifted: "a" goes with them, "b"
  // starts at the drop point and makes room, "e" and "c" meet at 10 and the longer comes first.
  const std::vector<TranscriptGroup> groups{
      {1, u"a", 0, false, Frames(10), Frames(15)},
      {4, u"e", 0, false, Frames(20), Frames(30)},
      {2, u"b", 0, false, Frames(30), Frames(40)},
      {3, u"c", 0, false, Frames(20), Frames(50)},
  };
  const std::vector<TranscriptGroup> moved = MoveTranscriptGroups(groups, ranges, Frames(30));
  std::vector<std::tuple<std::uint64_t, std::int64_t, std::int64_t>> got;
  for (const TranscriptGroup& g : moved)
    got.emplace_back(g.id, g.start / testing::kFrame, g.end / testing::kFrame);
  EXPECT_EQ(got, (std::vector<std::tuple<std::uint64_t, std::int64_t, std::int64_t>>{
                     {3, 10, 50}, {4, 10, 20}, {1, 20, 25}, {2, 30, 40}}));
}

using GroupSpans = std::vector<std::tuple<std::uint64_t, std::int64_t, std::int64_t>>;

GroupSpans SpansInSeconds(const std::vector<TranscriptGroup>& groups) {
  GroupSpans spans;
  for (const TranscriptGroup& g : groups)
    spans.emplace_back(g.id, g.start / testing::kSecond, g.end / testing::kSecond);
  return spans;
}

TranscriptGroup GroupOver(std::uint64_t id, std::int64_t start, std::int64_t end) {
  return {id, u"g", 0, false, start * testing::kSecond, end * testing::kSecond};
}

LineRange Seconds(std::int64_t start, std::int64_t end) {
  return {start * testing::kSecond, end * testing::kSecond};
}

TEST(TranscriptGroupsTest, GroupsFollowRemovedAndMovedMaterial) {
  struct Case {
    const char* name;
    std::vector<TranscriptGroup> groups;
    std::vector<LineRange> ranges;
    std::int64_t destination;  // seconds; negative: the ranges are removed
    GroupSpans expected;
  };
  const Case cases[] = {
      {"removing [10, 20) shortens a group across it and drops one inside it",
       {GroupOver(1, 15, 30), GroupOver(2, 12, 18), GroupOver(3, 0, 5)}, {Seconds(10, 20)}, -1,
       {{1, 10, 20}, {3, 0, 5}}},
      {"moving [10, 20) to 40 carries a group inside it and stretches one across the drop point",
       {GroupOver(1, 12, 18), GroupOver(2, 30, 50)}, {Seconds(10, 20)}, 40,
       {{2, 20, 50}, {1, 32, 38}}},
      {"a group after the drop point moves on by the block",
       {GroupOver(1, 60, 70)}, {Seconds(10, 20)}, 40, {{1, 60, 70}}},
      {"a destination inside a moved range counts as that range's start",
       {GroupOver(1, 12, 14), GroupOver(2, 0, 5)}, {Seconds(2, 4), Seconds(10, 20)}, 15,
       {{2, 0, 3}, {1, 12, 14}}},
  };
  for (const Case& c : cases) {
    const std::vector<TranscriptGroup> result =
        c.destination < 0 ? ShiftTranscriptGroupsAfterDelete(c.groups, c.ranges)
                          : MoveTranscriptGroups(c.groups, c.ranges, c.destination * testing::kSecond);
    EXPECT_EQ(SpansInSeconds(result), c.expected) << c.name;
  }
}

TEST(TranscriptGroupsTest, MergingTimeRanges) {
  EXPECT_EQ(MergeTimeRanges({Seconds(5, 8), Seconds(0, 5), Seconds(9, 9), Seconds(20, 30),
                             Seconds(22, 25), Seconds(7, 12)}),
            (std::vector<LineRange>{Seconds(0, 12), Seconds(20, 30)}));
  EXPECT_TRUE(MergeTimeRanges({Seconds(4, 3)}).empty());
}

}  // namespace
}  // namespace rhv::project::commands
