#include "project/commands/tracks/track_flags.h"

#include <algorithm>
#include <iterator>

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

bool* PlainFlag(Track::Data& data, TrackFlag flag) {
  switch (flag) {
    case TrackFlag::Enabled:
      return &data.enabled;
    case TrackFlag::SyncLocked:
      return &data.syncLocked;
    case TrackFlag::Muted:
      return &data.muted;
    case TrackFlag::Soloed:
      return &data.soloed;
    default:
      return nullptr;
  }
}

}  // namespace

EditResult SetTrackFlagMutator(const TrackFlagChange& change, Sequence& sequence) {
  Track* track = sequence.MutableTrack(change.trackId);
  if (track == nullptr) return EditResult::Refused;
  const Track::Data& data = **track;
  switch (change.flag) {
    case TrackFlag::Locked:
      // Locking a targeted track must also take it out of the targets.
      if (change.value == data.locked && !(change.value && data.targeted)) {
        return EditResult::NothingToChange;
      }
      track->Detach().locked = change.value;
      if (change.value) track->Detach().targeted = false;
      RepairActiveTrack(sequence);
      return EditResult::Applied;
    case TrackFlag::Targeted:
      if (change.value && data.locked) return EditResult::Refused;
      if (change.value == data.targeted) return EditResult::NothingToChange;
      track->Detach().targeted = change.value;
      return EditResult::Applied;
    default: {
      Track::Data copy = data;
      bool* flag = PlainFlag(copy, change.flag);
      if (flag == nullptr) return EditResult::Refused;
      if (*flag == change.value) return EditResult::NothingToChange;
      *PlainFlag(track->Detach(), change.flag) = change.value;
      return EditResult::Applied;
    }
  }
}

std::pair<EditResult, bool> MoveTrackInGroup(std::vector<Track>& group, std::uint64_t trackId,
                                             std::int32_t index) {
  const auto found = std::find_if(group.begin(), group.end(),
                                  [trackId](const Track& t) { return t->id == trackId; });
  if (found == group.end()) return {EditResult::Refused, false};
  const auto last = static_cast<std::int64_t>(group.size()) - 1;
  const std::int64_t wanted = std::clamp<std::int64_t>(index, 0, last);
  const std::int64_t current = std::distance(group.begin(), found);
  if (wanted == current) return {EditResult::NothingToChange, true};
  Track moved = std::move(*found);
  group.erase(found);
  group.insert(group.begin() + wanted, std::move(moved));
  return {EditResult::Applied, true};
}

std::u16string TrackFlagLabel(TrackFlag flag, bool value) {
  switch (flag) {
    case TrackFlag::Enabled:
      return value ? u"Enable Track" : u"Disable Track";
    case TrackFlag::Locked:
      return value ? u"Lock Track" : u"Unlock Track";
    case TrackFlag::SyncLocked:
      return value ? u"Enable Sync Lock" : u"Disable Sync Lock";
    case TrackFlag::Muted:
      return value ? u"Mute Track" : u"Unmute Track";
    case TrackFlag::Soloed:
      return value ? u"Solo Track" : u"Unsolo Track";
    case TrackFlag::Targeted:
      return value ? u"Target Track" : u"Untarget Track";
    default:
      return u"Track State";
  }
}

std::unique_ptr<crl::Command<Project>> SetTrackFlag(std::uint64_t sequenceId, std::uint64_t trackId,
                                                    TrackFlag flag, bool value) {
  // Only whether a track shows changes what plays; the other flags change how it is edited.
  return std::make_unique<command_detail::SequenceEdit>(
      TrackFlagLabel(flag, value), sequenceId,
      [change = TrackFlagChange{trackId, flag, value}](Project&, Sequence& sequence) {
        return SetTrackFlagMutator(change, sequence);
      },
      flag == TrackFlag::Enabled);
}

std::unique_ptr<crl::Command<Project>> MoveTrack(std::uint64_t sequenceId, std::uint64_t trackId,
                                                 std::int32_t index) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Move Track", sequenceId,
      [trackId, index](Project&, Sequence& sequence) {
        const Track* track = sequence.FindTrack(trackId);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        for (TrackKind kind : {TrackKind::Video, TrackKind::Transcript, TrackKind::Audio}) {
          const auto [result, held] =
              MoveTrackInGroup(sequence.MutableTracksOfKind(kind), trackId, index);
          if (held) return result;
        }
        return EditResult::Refused;
      },
      true);
}

}  // namespace rhv::project::commands
