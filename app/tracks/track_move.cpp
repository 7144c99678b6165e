#include "app/tracks/track_move.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "project/commands/tracks/track_flags.h"

namespace rhv::app {
namespace {

// Video shows its last stored track on top; audio and transcript show storage order.
int TrackMoveStoragePosition(int kind, int row, int count) {
  return kind == static_cast<int>(project::TrackKind::Video) ? count - row - 1 : row;
}

const char16_t* TrackMoveKindWord(int kind) {
  switch (static_cast<project::TrackKind>(kind)) {
    case project::TrackKind::Audio:
      return u"audio";
    case project::TrackKind::Transcript:
      return u"transcript";
    case project::TrackKind::Video:
      break;
  }
  return u"video";
}

}  // namespace

std::u16string UnlockBeforeMovingText(const project::Track& track) {
  return u"Unlock " + track->name + u" before moving it";
}

TrackMovePlan RefusedTrackMovePlan(std::uint64_t trackId, int kind, std::u16string refusal) {
  TrackMovePlan plan;
  plan.trackId = trackId;
  plan.kind = kind;
  plan.refusal = std::move(refusal);
  return plan;
}

std::u16string TrackMoveLabel(const project::Sequence& sequence, const project::Track& track,
                              int kind, int fromRow, int toRow) {
  const std::vector<project::Track>& group =
      sequence.TracksOfKind(static_cast<project::TrackKind>(kind));
  const int count = static_cast<int>(group.size());
  std::vector<const project::Track*> rows;
  rows.reserve(group.size());
  for (int row = 0; row < count; ++row)
    rows.push_back(&group[static_cast<std::size_t>(TrackMoveStoragePosition(kind, row, count))]);
  if (fromRow >= 0 && fromRow < count) rows.erase(rows.begin() + fromRow);
  const int at = std::clamp(toRow, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + at, &track);
  // With the neighbour missing (a group of one) the sentence still names the move.
  const auto nameAt = [&](int row) -> std::u16string {
    return row >= 0 && row < static_cast<int>(rows.size())
               ? (*rows[static_cast<std::size_t>(row)])->name
               : std::u16string();
  };
  if (at == 0) return u"Move " + track->name + u" above " + nameAt(1);
  return u"Move " + track->name + u" below " + nameAt(at - 1);
}

TrackMovePlan MakeTrackMovePlan(const project::Sequence& sequence, const project::Track& track,
                                int kind, int fromRow, int toRow, int rowCount) {
  TrackMovePlan plan;
  plan.trackId = track->id;
  plan.kind = kind;
  plan.fromRow = fromRow;
  plan.toRow = std::clamp(toRow, 0, std::max(rowCount - 1, 0));
  plan.fromIndex = TrackMoveStoragePosition(kind, plan.fromRow, rowCount);
  plan.toIndex = TrackMoveStoragePosition(kind, plan.toRow, rowCount);
  plan.label = plan.fromRow == plan.toRow
                   ? track->name + u" stays where it is"
                   : TrackMoveLabel(sequence, track, kind, plan.fromRow, plan.toRow);
  plan.valid = true;
  return plan;
}

TrackMovePlan PlanTrackMoveBy(const project::Sequence& sequence, std::uint64_t trackId,
                              int deltaRows) {
  const project::Track* track = sequence.FindTrack(trackId);
  if (track == nullptr) return {};
  const int kind = static_cast<int>((*track)->kind);
  if ((*track)->locked) return RefusedTrackMovePlan(trackId, kind, UnlockBeforeMovingText(*track));
  const int index = sequence.TrackIndex(*track);
  if (index < 0) return {};
  const int count = static_cast<int>(sequence.TracksOfKind((*track)->kind).size());
  if (count == 1) {
    return RefusedTrackMovePlan(trackId, kind,
                                u"There is only one " + std::u16string(TrackMoveKindWord(kind)) +
                                    u" track, so " + (*track)->name + u" has nowhere to go");
  }
  const int row = TrackMoveStoragePosition(kind, index, count);
  const long long target = static_cast<long long>(row) + deltaRows;
  if (target < 0 || target >= count) {
    return RefusedTrackMovePlan(
        trackId, kind,
        (*track)->name + (deltaRows < 0 ? u" is already the top row of its kind"
                                        : u" is already the bottom row of its kind"));
  }
  return MakeTrackMovePlan(sequence, *track, kind, row, static_cast<int>(target), count);
}

std::unique_ptr<crl::Command<project::Project>> MakeTrackMoveCommand(std::uint64_t sequenceId,
                                                                     const TrackMovePlan& plan) {
  // A refused plan holds −1 in both indices, so its indices are never looked at.
  if (!plan.valid || plan.toIndex == plan.fromIndex) return nullptr;
  return project::commands::MoveTrack(sequenceId, plan.trackId, plan.toIndex);
}

}  // namespace rhv::app
