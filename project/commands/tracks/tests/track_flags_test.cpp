#include "project/commands/tracks/track_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Video tracks V1 to V4, V1 active, all targeted; a muted A1; a locked, untargeted A2.
struct TrackProject : TimelineProject {
  std::uint64_t v4 = 0;
  std::uint64_t a2 = 0;

  TrackProject() {
    for (int i = 0; i < 3; ++i)
      v4 = AddTrack(TrackKind::Video);
    SetTrack(audioTrackId, [](Track::Data& t) { t.muted = true; });
    a2 = AddTrack(TrackKind::Audio);
    SetTrack(a2, [](Track::Data& t) {
      t.locked = true;
      t.targeted = false;
    });
  }

  // Whether the track is locked and targeted, and the name of the active video track.
  std::tuple<bool, bool, std::u16string> LockState(std::uint64_t id) const {
    const Track* active = Seq().FindTrack(Seq()->activeTracks.video);
    return {TrackById(id)->locked, TrackById(id)->targeted,
            active == nullptr ? u"" : (*active)->name};
  }
  std::vector<std::u16string> VideoNames() const {
    std::vector<std::u16string> names;
    for (const Track& track : Seq().TracksOfKind(TrackKind::Video))
      names.push_back(track->name);
    return names;
  }
};

using Names = std::vector<std::u16string>;

std::unique_ptr<crl::Command<Project>> Set(const TrackProject& d, std::uint64_t track,
                                           TrackFlag flag, bool value) {
  return SetTrackFlag(d.sequenceId, track, flag, value);
}

const EditCase<TrackProject> kFlags[] = {
    {"locking a targeted active track untargets it and moves the active track off it",
     [](auto& d) { return Set(d, d.videoTrackId, TrackFlag::Locked, true); },
     Applies{[](const auto& d) { return d.LockState(d.videoTrackId); },
             std::tuple{true, false, std::u16string(u"V2")}}},
    {"unlocking leaves the track untargeted",
     [](auto& d) { return Set(d, d.a2, TrackFlag::Locked, false); },
     Applies{[](const auto& d) { return d.LockState(d.a2); },
             std::tuple{false, false, std::u16string(u"V1")}}},
    {"targeting a locked track", [](auto& d) { return Set(d, d.a2, TrackFlag::Targeted, true); },
     Refuses{}},
    {"untargeting a locked track that is not targeted",
     [](auto& d) { return Set(d, d.a2, TrackFlag::Targeted, false); }, ChangesNothing{}},
    {"locking a locked track that is not targeted",
     [](auto& d) { return Set(d, d.a2, TrackFlag::Locked, true); }, ChangesNothing{}},
    {"a locked track may still be muted",
     [](auto& d) { return Set(d, d.a2, TrackFlag::Muted, true); },
     Applies{[](const auto& d) { return d.TrackById(d.a2)->muted; }, true}},
    {"muting a muted track", [](auto& d) { return Set(d, d.audioTrackId, TrackFlag::Muted, true); },
     ChangesNothing{}},
    {"soloing a track", [](auto& d) { return Set(d, d.audioTrackId, TrackFlag::Soloed, true); },
     Applies{[](const auto& d) { return d.TrackById(d.audioTrackId)->soloed; }, true}},
    {"disabling a track", [](auto& d) { return Set(d, d.videoTrackId, TrackFlag::Enabled, false); },
     Applies{[](const auto& d) { return d.TrackById(d.videoTrackId)->enabled; }, false}},
    {"leaving sync lock",
     [](auto& d) { return Set(d, d.videoTrackId, TrackFlag::SyncLocked, false); },
     Applies{[](const auto& d) { return d.TrackById(d.videoTrackId)->syncLocked; }, false}},
    {"a flag number that names none",
     [](auto& d) { return Set(d, d.videoTrackId, static_cast<TrackFlag>(9), true); }, Refuses{}},
    {"a track that is not there", [](auto& d) { return Set(d, 9999, TrackFlag::Muted, true); },
     Refuses{}},
};

TEST(TrackFlagsTest, Flags) {
  CheckEdits(kFlags);
}

const auto kNames = [](const auto& d) { return d.VideoNames(); };

const EditCase<TrackProject> kMoves[] = {
    {"an index below zero puts the track first",
     [](auto& d) { return MoveTrack(d.sequenceId, d.v4, -3); },
     Applies{kNames, Names{u"V4", u"V1", u"V2", u"V3"}}},
    {"an index past the group puts the track last",
     [](auto& d) { return MoveTrack(d.sequenceId, d.videoTrackId, 99); },
     Applies{kNames, Names{u"V2", u"V3", u"V4", u"V1"}}},
    {"the last track to the last index", [](auto& d) { return MoveTrack(d.sequenceId, d.v4, 3); },
     ChangesNothing{}},
    {"a locked track", [](auto& d) { return MoveTrack(d.sequenceId, d.a2, 0); }, Refuses{}},
    {"a track that is not there", [](auto& d) { return MoveTrack(d.sequenceId, 9999, 0); },
     Refuses{}},
};

TEST(TrackFlagsTest, Moves) {
  CheckEdits(kMoves);
}

TEST(TrackFlagsTest, Labels) {
  const std::tuple<TrackFlag, bool, std::u16string> table[] = {
      {TrackFlag::Enabled, true, u"Enable Track"},
      {TrackFlag::Enabled, false, u"Disable Track"},
      {TrackFlag::Locked, true, u"Lock Track"},
      {TrackFlag::Locked, false, u"Unlock Track"},
      {TrackFlag::SyncLocked, true, u"Enable Sync Lock"},
      {TrackFlag::SyncLocked, false, u"Disable Sync Lock"},
      {TrackFlag::Muted, true, u"Mute Track"},
      {TrackFlag::Muted, false, u"Unmute Track"},
      {TrackFlag::Soloed, true, u"Solo Track"},
      {TrackFlag::Soloed, false, u"Unsolo Track"},
      {TrackFlag::Targeted, true, u"Target Track"},
      {TrackFlag::Targeted, false, u"Untarget Track"},
      {static_cast<TrackFlag>(6), true, u"Track State"},
      {static_cast<TrackFlag>(-1), false, u"Track State"},
  };
  for (const auto& [flag, value, label] : table) {
    EXPECT_EQ(SetTrackFlag(1, 2, flag, value)->Label(), label);
  }
  EXPECT_EQ(MoveTrack(1, 2, 0)->Label(), u"Move Track");
}

}  // namespace
}  // namespace rhv::project::commands
