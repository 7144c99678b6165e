#include <gtest/gtest.h>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::kFrame;
using testing::MakeGroup;
using testing::MakeMarker;
using testing::MakeSequence;

std::vector<std::uint64_t> TrackIds(const std::vector<const Track*>& tracks) {
  std::vector<std::uint64_t> ids;
  for (const Track* track : tracks)
    ids.push_back((*track)->id);
  return ids;
}

TEST(SequenceTest, NewSequenceHasTheDefaults) {
  const Sequence sequence;
  const Sequence::Data& d = *sequence;
  EXPECT_EQ(d.id, 0u);
  EXPECT_EQ(d.settings.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(d.settings.width, 1920);
  EXPECT_EQ(d.settings.height, 1080);
  EXPECT_EQ(d.settings.pixelAspect, (crl::Rational{1, 1}));
  EXPECT_EQ(d.settings.sampleRate, 48000);
  EXPECT_EQ(d.settings.channelCount, 2);
  EXPECT_EQ(d.settings.blendSpace, BlendSpace::Linear);
  EXPECT_EQ(d.settings.previewDivisor, 0);
  EXPECT_EQ(d.settings.pausedDivisor, 0);
  EXPECT_EQ(d.kind, SequenceKind::Timeline);
  EXPECT_TRUE(sequence.Tracks().empty());
  EXPECT_EQ(d.activeTracks, SequenceActiveTracks{});
  EXPECT_EQ(d.captions, SequenceCaptions{});
  EXPECT_FALSE(d.readingRules.has_value());
  ASSERT_NE(d.markers, nullptr);
  EXPECT_TRUE(d.markers->empty());
  ASSERT_NE(d.transcriptGroups, nullptr);
  EXPECT_TRUE(d.transcriptGroups->empty());
  EXPECT_EQ(d.playhead, 0);
  EXPECT_EQ(d.inPoint, INT64_MIN);
  EXPECT_EQ(d.outPoint, INT64_MIN);
  EXPECT_EQ(d.workAreaIn, 0);
  EXPECT_EQ(d.workAreaOut, 0);
  EXPECT_TRUE(d.selection.empty());
  EXPECT_TRUE(sequence.Validate());
}

TEST(SequenceTest, DefaultTranscriptRules) {
  const TranscriptRules rules;
  EXPECT_EQ(rules.charsPerLine, 42);
  EXPECT_EQ(rules.maxLines, 2);
  EXPECT_EQ(rules.minDuration, 254016000000);
  EXPECT_EQ(rules.maxDuration, 1778112000000);
  EXPECT_EQ(rules.minGap, 25401600000);
  EXPECT_EQ(rules.charsPerSecond, 20.0);
}

TEST(SequenceTest, DetachCopiesOnlyASharedRecord) {
  Sequence sequence = MakeSequence();
  const Sequence::Data* before = &*sequence;
  sequence.Detach();
  EXPECT_EQ(&*sequence, before) << "a record nobody shares is not copied";

  const Sequence snapshot = sequence;
  sequence.Detach();
  EXPECT_FALSE(sequence.SharesDataWith(snapshot));
  EXPECT_EQ(&*snapshot, before);
  // The copy shares every track record and both lists.
  const auto tracks = sequence.Tracks();
  const auto snapshotTracks = snapshot.Tracks();
  ASSERT_EQ(tracks.size(), snapshotTracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_TRUE(tracks[i]->SharesDataWith(*snapshotTracks[i]));
  }
  EXPECT_EQ(sequence->markers, snapshot->markers);
  EXPECT_EQ(sequence->transcriptGroups, snapshot->transcriptGroups);
}

TEST(SequenceTest, DetachOfAnEmptyHandleMakesADefaultRecord) {
  Sequence sequence{nullptr};
  sequence.Detach();
  EXPECT_EQ(sequence->settings, SequenceSettings{});
}

// The lists a copied record shares are written only through the accessors that make them
// private first; the record itself offers them read-only, as a track offers its clips.
template <typename List>
concept AppendableThrough = requires(List& list, typename List::element_type::value_type item) {
  list->push_back(item);
};
static_assert(!AppendableThrough<decltype(Sequence::Data::markers)>);
static_assert(!AppendableThrough<decltype(Sequence::Data::transcriptGroups)>);

TEST(SequenceTest, MarkerAndGroupListsDetachSeparately) {
  Sequence sequence = MakeSequence();
  const Sequence snapshot = sequence;
  sequence.MutableMarkers().push_back(MakeMarker(7, kFrame));
  EXPECT_EQ(sequence->markers->size(), 1u);
  EXPECT_TRUE(snapshot->markers->empty());
  // Groups were not asked for and stay shared.
  EXPECT_EQ(sequence->transcriptGroups, snapshot->transcriptGroups);

  const auto* markersBefore = sequence->markers.get();
  sequence.MutableMarkers().push_back(MakeMarker(8, 0));
  EXPECT_EQ(sequence->markers.get(), markersBefore) << "a private list is changed in place";

  sequence.MutableTranscriptGroups().push_back(MakeGroup(9, u"Intro"));
  EXPECT_EQ(sequence->transcriptGroups->size(), 1u);
  EXPECT_TRUE(snapshot->transcriptGroups->empty());
}

TEST(SequenceTest, AddTrackAppendsToItsGroup) {
  Sequence sequence = MakeSequence();
  Track& added = sequence.AddAudioTrack(5, u"A2");
  EXPECT_EQ(added->id, 5u);
  EXPECT_EQ(added->kind, TrackKind::Audio);
  EXPECT_EQ(added->name, u"A2");
  EXPECT_TRUE(added->enabled);
  EXPECT_TRUE(added->targeted);
  EXPECT_TRUE(added->clips->empty());
  sequence.AddVideoTrack(6, u"V3");
  sequence.AddTranscriptTrack(7, u"T2");
  EXPECT_EQ(TrackIds(sequence.Tracks()), (std::vector<std::uint64_t>{1, 2, 6, 3, 7, 4, 5}));
  EXPECT_TRUE(sequence.Validate());
}

TEST(SequenceTest, TracksOfKind) {
  const Sequence sequence = MakeSequence();
  const struct {
    TrackKind kind;
    std::vector<std::uint64_t> ids;
  } cases[] = {
      {TrackKind::Video, {1, 2}},
      {TrackKind::Audio, {4}},
      {TrackKind::Transcript, {3}},
      {static_cast<TrackKind>(9), {1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint64_t> ids;
    for (const Track& track : sequence.TracksOfKind(c.kind))
      ids.push_back(track->id);
    EXPECT_EQ(ids, c.ids) << static_cast<int>(c.kind);
  }
}

TEST(SequenceTest, LookupsFindTheFirstInTrackOrder) {
  Sequence sequence = MakeSequence();
  const struct {
    std::uint64_t clipId;
    std::uint64_t trackId;  // 0: not found
  } cases[] = {{10, 1}, {11, 1}, {12, 2}, {20, 3}, {30, 4}, {99, 0}, {0, 0}};
  for (const auto& c : cases) {
    const Track* track = sequence.FindTrackOfClip(c.clipId);
    const Clip* clip = sequence.FindClip(c.clipId);
    if (c.trackId == 0) {
      EXPECT_EQ(track, nullptr) << c.clipId;
      EXPECT_EQ(clip, nullptr) << c.clipId;
      continue;
    }
    ASSERT_NE(track, nullptr) << c.clipId;
    EXPECT_EQ((*track)->id, c.trackId);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->id, c.clipId);
  }
  ASSERT_NE(sequence.FindTrack(3), nullptr);
  EXPECT_EQ((*sequence.FindTrack(3))->name, u"T1");
  EXPECT_EQ(sequence.FindTrack(42), nullptr);
  EXPECT_EQ(sequence.MutableTrack(42), nullptr);
  EXPECT_EQ(sequence.MutableClip(42), nullptr);
  EXPECT_EQ(sequence.MutableTrackOfClip(42), nullptr);

  // A duplicated track id: the video group comes first.
  sequence.AddAudioTrack(2, u"A-dup");
  EXPECT_EQ((*sequence.FindTrack(2))->kind, TrackKind::Video);
}

TEST(SequenceTest, MutableClipDetachesOnlyThePathToTheClip) {
  Sequence sequence = MakeSequence();
  const Sequence snapshot = sequence;
  Clip* clip = sequence.MutableClip(12);
  ASSERT_NE(clip, nullptr);
  clip->name = u"Lower third";
  EXPECT_EQ(sequence.FindClip(12)->name, u"Lower third");
  EXPECT_TRUE(snapshot.FindClip(12)->name.empty());
  // V2 was copied; the other tracks are the snapshot's records.
  EXPECT_FALSE(sequence.FindTrack(2)->SharesDataWith(*snapshot.FindTrack(2)));
  for (std::uint64_t id : {1, 3, 4}) {
    EXPECT_TRUE(sequence.FindTrack(id)->SharesDataWith(*snapshot.FindTrack(id))) << id;
  }
  EXPECT_TRUE(sequence.Validate());
}

TEST(SequenceTest, MutableTrackOfClipLeavesTheTrackShared) {
  Sequence sequence = MakeSequence();
  const Sequence snapshot = sequence;
  Track* track = sequence.MutableTrackOfClip(30);
  ASSERT_NE(track, nullptr);
  EXPECT_FALSE(sequence.SharesDataWith(snapshot));
  EXPECT_TRUE(track->SharesDataWith(*snapshot.FindTrack(4)));
  EXPECT_TRUE(track->RemoveClip(30));
  EXPECT_EQ(sequence.FindClip(30), nullptr);
  EXPECT_NE(snapshot.FindClip(30), nullptr);
}

TEST(SequenceTest, TrackIndexComparesRecordsNotIds) {
  Sequence sequence = MakeSequence();
  const struct {
    std::uint64_t trackId;
    std::int32_t index;
  } cases[] = {{1, 0}, {2, 1}, {3, 0}, {4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(sequence.TrackIndex(*sequence.FindTrack(c.trackId)), c.index) << c.trackId;
  }
  const Track stranger(1, TrackKind::Video, u"V1");
  EXPECT_EQ(sequence.TrackIndex(stranger), -1) << "same id, another record";

  const Sequence snapshot = sequence;
  sequence.MutableTrack(2)->Detach().name = u"Titles";
  EXPECT_EQ(sequence.TrackIndex(*snapshot.FindTrack(2)), -1) << "the old record left";
  EXPECT_EQ(sequence.TrackIndex(*sequence.FindTrack(2)), 1);
}

TEST(SequenceTest, MutableTracksFollowTrackOrder) {
  Sequence sequence = MakeSequence();
  std::vector<std::uint64_t> ids;
  for (Track* track : sequence.MutableTracks())
    ids.push_back((*track)->id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST(SequenceTest, RepairActiveTrackKeepsEachKindOnAnUnlockedTrack) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, bool>> video;  // (targeted, locked) of tracks 1, 2, 3
    std::uint64_t active;
    std::uint64_t repaired;
  };
  const Case cases[] = {
      {"an unlocked active track stays", {{false, false}, {true, false}}, 1, 1},
      {"a locked one moves to the first targeted",
       {{false, true}, {false, false}, {true, false}},
       1,
       3},
      {"no targeted track: the first unlocked", {{false, true}, {false, false}}, 1, 2},
      {"a missing id is repaired", {{true, false}}, 99, 1},
      {"0 is repaired too", {{false, false}}, 0, 1},
      {"every track locked gives 0", {{true, true}, {false, true}}, 1, 0},
      {"no tracks give 0", {}, 5, 0},
  };
  for (const Case& c : cases) {
    Sequence sequence;
    for (std::size_t i = 0; i < c.video.size(); ++i) {
      Track& track = sequence.AddVideoTrack(i + 1, u"V");
      track.Detach().targeted = c.video[i].first;
      track.Detach().locked = c.video[i].second;
    }
    sequence.Detach().activeTracks = {c.active, 7, 8};
    const Sequence before = sequence;
    sequence.RepairActiveTrack();
    EXPECT_EQ(sequence->activeTracks.video, c.repaired) << c.name;
    EXPECT_EQ(sequence->activeTracks.transcript, 0u) << c.name;
    EXPECT_EQ(sequence->activeTracks.audio, 0u) << c.name;
    EXPECT_EQ(before->activeTracks.video, c.active) << c.name;  // the copy kept its state
  }
}

TEST(SequenceTest, SetActiveTrackChangesOnlyItsKind) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint64_t id;
    SequenceActiveTracks expected;
  };
  const Case cases[] = {
      {"video", 0, 9, {9, 2, 3}},        {"audio", 1, 9, {1, 2, 9}},
      {"transcript", 2, 9, {1, 9, 3}},   {"unknown kind", 3, 9, {1, 2, 3}},
      {"cleared", 1, 0, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sequence sequence;
    sequence.Detach().activeTracks = {1, 2, 3};
    const Sequence before = sequence;
    sequence.SetActiveTrack(static_cast<TrackKind>(c.kind), c.id);
    EXPECT_EQ(sequence->activeTracks, c.expected);
    EXPECT_EQ(before->activeTracks, (SequenceActiveTracks{1, 2, 3}));
  }
}

}  // namespace
}  // namespace rhv::project
