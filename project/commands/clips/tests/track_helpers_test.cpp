#include "project/commands/clips/track_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::TimelineProject;

std::vector<std::u16string> Names(const Sequence& sequence, TrackKind kind) {
  std::vector<std::u16string> names;
  for (const Track& track : sequence.TracksOfKind(kind))
    names.push_back(track->name);
  return names;
}

TEST(AppendTrackTest, NamesTheTrackAfterTheNewCountOfItsKind) {
  TimelineProject p;
  p.AddTrack(TrackKind::Audio);
  Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
  const std::uint64_t before = p.project->lastIssuedId;
  Track* audio = AppendTrack(p.project, sequence, TrackKind::Audio);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ((*audio)->id, before + 1);
  EXPECT_EQ((*audio)->name, u"A3");
  ASSERT_NE(AppendTrack(p.project, sequence, TrackKind::Video), nullptr);
  ASSERT_NE(AppendTrack(p.project, sequence, TrackKind::Transcript), nullptr);
  EXPECT_EQ(Names(sequence, TrackKind::Video), (std::vector<std::u16string>{u"V1", u"V2"}));
  EXPECT_EQ(Names(sequence, TrackKind::Transcript), std::vector<std::u16string>{u"Transcript 1"});
  EXPECT_EQ(AppendTrack(p.project, sequence, static_cast<TrackKind>(3)), nullptr);
  EXPECT_TRUE(sequence.Validate());
}

TEST(AddTrackAtTest, PutsTheTrackAtThePositionInsideItsGroup) {
  struct Case {
    std::int32_t position;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {0, {u"V3", u"V1", u"V2"}}, {1, {u"V1", u"V3", u"V2"}},  {2, {u"V1", u"V2", u"V3"}},
      {9, {u"V1", u"V2", u"V3"}}, {-1, {u"V1", u"V2", u"V3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    TimelineProject p;
    p.AddTrack(TrackKind::Video);
    Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
    Track* added = AddTrackAt(p.project, sequence, TrackKind::Video, c.position);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ((*added)->name, u"V3");
    EXPECT_EQ(Names(sequence, TrackKind::Video), c.names);
  }
}

TEST(FindAudioTargetTrackTest, PrefersTheGivenUnlockedTrack) {
  TimelineProject p;
  const std::uint64_t a2 = p.AddTrack(TrackKind::Audio);
  Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
  EXPECT_EQ((*FindAudioTargetTrack(p.project, sequence, a2))->id, a2);
  EXPECT_EQ((*FindAudioTargetTrack(p.project, sequence, 0))->id, p.audioTrackId);
  // A picture track is no audio target, whatever the caller prefers.
  EXPECT_EQ((*FindAudioTargetTrack(p.project, sequence, p.videoTrackId))->id, p.audioTrackId);
  sequence.MutableTrack(p.audioTrackId)->Detach().locked = true;
  EXPECT_EQ((*FindAudioTargetTrack(p.project, sequence, p.audioTrackId))->id, a2);
  sequence.MutableTrack(a2)->Detach().locked = true;
  EXPECT_EQ(FindAudioTargetTrack(p.project, sequence, 0), nullptr);
  EXPECT_EQ(sequence->audioTracks.size(), 2u);
}

TEST(FindAudioTargetTrackTest, CreatesTheFirstAudioTrack) {
  TimelineProject p;
  Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
  sequence.Detach().audioTracks.clear();
  Track* created = FindAudioTargetTrack(p.project, sequence, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ((*created)->name, u"A1");
  EXPECT_EQ(sequence->activeTracks.audio, (*created)->id);
}

}  // namespace
}  // namespace rhv::project::commands
