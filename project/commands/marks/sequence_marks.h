#pragma once

#include <cstdint>
#include <memory>

#include "project/model/project.h"
#include "project/undo/command.h"

// A sequence's marked range (in and out points) and its work area. Marks sit on the start of the
// frame that holds the time; the work area snaps to the nearer frame boundary, as the ruler
// gesture that sets it does. None of these edits changes what plays.
namespace rhv::project::commands {

enum class SequenceMarkEdit : std::int32_t {
  MarkIn = 0,
  MarkOut = 1,
  ClearIn = 2,
  ClearOut = 3,
  ClearInAndOut = 4,
};

// kUnsetTick clears the point. A point that meets or passes the other one clears the other.
void SetInPoint(Sequence& sequence, std::int64_t time);
void SetOutPoint(Sequence& sequence, std::int64_t time);

std::unique_ptr<crl::Command<Project>> SetSequenceMark(std::uint64_t sequenceId,
                                                       SequenceMarkEdit edit, std::int64_t time);
// Both points at once; refused unless the in point comes first.
std::unique_ptr<crl::Command<Project>> SetSequenceInOut(std::uint64_t sequenceId,
                                                        std::int64_t inTime, std::int64_t outTime);
// Marks the clip under the time on the targeted, unlocked tracks (the topmost picture track
// first, then the sound tracks), or else the gap around the time.
std::unique_ptr<crl::Command<Project>> MarkClip(std::uint64_t sequenceId, std::int64_t time);
// An out time before the in time gives an empty work area at the in time.
std::unique_ptr<crl::Command<Project>> SetWorkArea(std::uint64_t sequenceId, std::int64_t inTime,
                                                   std::int64_t outTime);

}  // namespace rhv::project::commands
