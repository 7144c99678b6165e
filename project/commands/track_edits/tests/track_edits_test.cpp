#include "project/commands/track_edits/track_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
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
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

using Names = std::vector<std::u16string>;

// V1 with the clip, V2, a transcript track that captions read, A1, and a locked A2.
struct TrackProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t t1 = 0;
  std::uint64_t a2 = 0;

  TrackProject() {
    v2 = AddTrack(TrackKind::Video);
    t1 = AddTrack(TrackKind::Transcript);
    a2 = AddTrack(TrackKind::Audio);
    SetTrack(a2, [](Track::Data& t) {
      t.locked = true;
      t.targeted = false;
    });
    SetTrack(videoTrackId, [](Track::Data& t) { t.height = 60.0f; });
    Sequence::Data& data = project.MutableSequence(sequenceId)->Detach();
    data.captions = {true, t1, 7};
    data.activeTracks = {videoTrackId, t1, audioTrackId};
    project.SetModified(false);
  }

  // Every track's name in order: video, transcript, audio.
  Names AllNames() const {
    Names names;
    for (const Track* track : Seq().Tracks())
      names.push_back((*track)->name);
    return names;
  }
  std::vector<bool> SyncLocks() const {
    std::vector<bool> locks;
    for (const Track* track : Seq().Tracks())
      locks.push_back((*track)->syncLocked);
    return locks;
  }
  const Track& Get(std::uint64_t id) const { return TrackById(id); }
};

const auto kAllNames = [](const auto& d) { return d.AllNames(); };
const auto kSyncLocks = [](const auto& d) { return d.SyncLocks(); };

const EditCase<TrackProject> kAdds[] = {
    {"a transcript track is numbered after the transcript tracks",
     [](auto& d) { return AddTrack(d.sequenceId, TrackKind::Transcript); },
     Applies{kAllNames, Names{u"V1", u"V2", u"Transcript 1", u"Transcript 2", u"A1", u"A2"}}},
    {"the first transcript track of a sequence is Transcript 1",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->MutableTracksOfKind(TrackKind::Transcript).clear();
       d.project.SetModified(false);
       return AddTrack(d.sequenceId, TrackKind::Transcript);
     },
     Applies{kAllNames, Names{u"V1", u"V2", u"Transcript 1", u"A1", u"A2"}}},
    {"a pair adds one video and one audio track",
     [](auto& d) { return AddTrackPair(d.sequenceId); },
     Applies{kAllNames, Names{u"V1", u"V2", u"V3", u"Transcript 1", u"A1", u"A2", u"A3"}}},
    {"a kind that names no group", [](auto& d) { return AddTrack(d.sequenceId, TrackKind{5}); },
     Refuses{}},
    {"a sequence that is not there", [](auto&) { return AddTrack(9999, TrackKind::Video); },
     Refuses{}},
};

TEST(TrackEditsTest, Adds) {
  CheckEdits(kAdds);
}

const EditCase<TrackProject> kRemoves[] = {
    {"a video track goes with its clips",
     [](auto& d) { return RemoveTrack(d.sequenceId, d.videoTrackId); },
     Applies{[](const auto& d) {
               return std::tuple{d.AllNames(), d.FindClip(d.clipId) == nullptr,
                                 d.Seq()->activeTracks.video == d.v2};
             },
             std::tuple{Names{u"V2", u"Transcript 1", u"A1", u"A2"}, true, true}}},
    {"the captions' source track goes and captions keep their settings",
     [](auto& d) { return RemoveTrack(d.sequenceId, d.t1); },
     Applies{[](const auto& d) {
               return std::tuple{d.AllNames(), d.Seq()->captions};
             },
             std::tuple{Names{u"V1", u"V2", u"A1", u"A2"}, SequenceCaptions{true, 0, 7}}}},
    {"the only video track",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->MutableTracksOfKind(TrackKind::Video).pop_back();
       d.project.SetModified(false);
       return RemoveTrack(d.sequenceId, d.videoTrackId);
     },
     Refuses{}},
    {"the only unlocked audio track still leaves a locked one",
     [](auto& d) { return RemoveTrack(d.sequenceId, d.audioTrackId); },
     Applies{kAllNames, Names{u"V1", u"V2", u"Transcript 1", u"A2"}}},
    {"the only audio track",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->MutableTracksOfKind(TrackKind::Audio).pop_back();
       d.project.SetModified(false);
       return RemoveTrack(d.sequenceId, d.audioTrackId);
     },
     Refuses{}},
    {"a locked track", [](auto& d) { return RemoveTrack(d.sequenceId, d.a2); }, Refuses{}},
    {"a track that is not there", [](auto& d) { return RemoveTrack(d.sequenceId, 9999); },
     Refuses{}},
};

TEST(TrackEditsTest, Removes) {
  CheckEdits(kRemoves);
}

const EditCase<TrackProject> kSettings[] = {
    {"another video track becomes active",
     [](auto& d) { return SetActiveTrack(d.sequenceId, d.v2); },
     Applies{[](const auto& d) { return d.Seq()->activeTracks.video == d.v2; }, true}},
    {"the active track again", [](auto& d) { return SetActiveTrack(d.sequenceId, d.t1); },
     ChangesNothing{}},
    {"a locked track cannot be active", [](auto& d) { return SetActiveTrack(d.sequenceId, d.a2); },
     Refuses{}},
    {"scene colours on a video track",
     [](auto& d) { return SetTrackShowSceneColors(d.sequenceId, d.v2, true); },
     Applies{[](const auto& d) { return d.Get(d.v2)->showSceneColors; }, true}},
    {"thumbnails where they already show",
     [](auto& d) { return SetTrackShowSceneColors(d.sequenceId, d.v2, false); }, ChangesNothing{}},
    {"scene colours on an audio track",
     [](auto& d) { return SetTrackShowSceneColors(d.sequenceId, d.audioTrackId, true); },
     Refuses{}},
    {"scene colours on a transcript track",
     [](auto& d) { return SetTrackShowSceneColors(d.sequenceId, d.t1, true); }, Refuses{}},
    {"sync lock off over the picture side from a transcript track",
     [](auto& d) { return SetTrackSyncLock(d.sequenceId, d.t1, false, true); },
     Applies{kSyncLocks, std::vector<bool>{false, false, false, true, true}}},
    {"sync lock off over the sound side, the locked track too",
     [](auto& d) { return SetTrackSyncLock(d.sequenceId, d.a2, false, true); },
     Applies{kSyncLocks, std::vector<bool>{true, true, true, false, false}}},
    {"sync lock off on one track",
     [](auto& d) { return SetTrackSyncLock(d.sequenceId, d.v2, false, false); },
     Applies{kSyncLocks, std::vector<bool>{true, false, true, true, true}}},
    {"sync lock on where every track has it",
     [](auto& d) { return SetTrackSyncLock(d.sequenceId, d.v2, true, true); }, ChangesNothing{}},
    {"sync lock of a track that is not there",
     [](auto& d) { return SetTrackSyncLock(d.sequenceId, 9999, false, true); }, Refuses{}},
    {"a new height is stored as given",
     [](auto& d) { return SetTrackHeight(d.sequenceId, d.videoTrackId, 7.5f); },
     Applies{[](const auto& d) { return d.Get(d.videoTrackId)->height; }, 7.5f}},
    {"the same height", [](auto& d) { return SetTrackHeight(d.sequenceId, d.videoTrackId, 60.0f); },
     ChangesNothing{}},
    {"a height that is not a number",
     [](auto& d) {
       return SetTrackHeight(d.sequenceId, d.videoTrackId, std::numeric_limits<float>::quiet_NaN());
     },
     Refuses{}},
    {"an infinite height",
     [](auto& d) {
       return SetTrackHeight(d.sequenceId, d.videoTrackId, std::numeric_limits<float>::infinity());
     },
     Refuses{}},
    {"the height of a track that is not there",
     [](auto& d) { return SetTrackHeight(d.sequenceId, 9999, 40.0f); }, Refuses{}},
};

TEST(TrackEditsTest, Settings) {
  CheckEdits(kSettings);
}

TEST(TrackEditsTest, HeightDragsOfOneTrackFoldIntoOneStep) {
  WithQuickHistory<TrackProject> d;
  d.PushApplied(SetTrackHeight(d.sequenceId, d.videoTrackId, 70.0f));
  d.PushApplied(SetTrackHeight(d.sequenceId, d.videoTrackId, 80.0f));
  EXPECT_EQ(d.HistoryCount(), 1u);
  EXPECT_EQ(d.history.Commands().back()->Label(), u"Set Track Height");
  d.PushApplied(SetTrackHeight(d.sequenceId, d.v2, 90.0f));
  EXPECT_EQ(d.HistoryCount(), 2u);
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Get(d.videoTrackId)->height, 60.0f);
  ASSERT_TRUE(d.Redo());
  EXPECT_EQ(d.Get(d.videoTrackId)->height, 80.0f);
}

TEST(TrackEditsTest, Labels) {
  const std::tuple<std::unique_ptr<crl::Command<Project>>, std::u16string> table[] = {
      {AddTrack(1, TrackKind::Video), u"Add Video Track"},
      {AddTrack(1, TrackKind::Transcript), u"Add Transcript Track"},
      {AddTrack(1, TrackKind::Audio), u"Add Audio Track"},
      {AddTrack(1, TrackKind{7}), u"Add Audio Track"},
      {AddTrackPair(1), u"Add A/V Track"},
      {RemoveTrack(1, 2), u"Delete Track"},
      {SetActiveTrack(1, 2), u"Set Active Track"},
      {SetTrackShowSceneColors(1, 2, true), u"Show Scene Colors"},
      {SetTrackShowSceneColors(1, 2, false), u"Show Thumbnails"},
      {SetTrackSyncLock(1, 2, true, false), u"Enable Sync Lock"},
      {SetTrackSyncLock(1, 2, false, true), u"Disable Sync Lock"},
  };
  for (const auto& [command, label] : table) {
    EXPECT_EQ(command->Label(), label);
    // Only deleting a track changes what plays.
    EXPECT_EQ(command->AffectsPlayback(), label == u"Delete Track") << command->Label().size();
  }
}

}  // namespace
}  // namespace rhv::project::commands
