#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Why a rolling edit cannot be made; RollRefusalCode and RollRefusalText name and word each.
enum class RollRefusal : std::int32_t {
  None = 0,
  InvalidTarget = 1,
  NoRollingCut = 2,
  TrackLocked = 3,
  OutgoingHandleExhausted = 4,
  IncomingHandleExhausted = 5,
  LinkedTrackLocked = 6,
  LinkedCutMisaligned = 7,
  LinkedOutgoingHandleExhausted = 8,
  LinkedIncomingHandleExhausted = 9,
};

struct RollCheck {
  bool ok = false;
  std::int32_t refusal = 0;
  std::uint64_t trackId = 0;  // the track the refusal concerns, when there is one
};

// Whether the cut at `cut` can roll to `newCut` (snapped to the frame grid): on the track with
// the id, or on every targeted track when it is 0, and on the sync-locked tracks that hold the
// linked partners of the rolled clips. Only source handles are proved; the one-frame minimum is
// the command's to enforce.
RollCheck CheckRollEdit(const Project& project, const Sequence& sequence, std::uint64_t trackId,
                        std::int64_t cut, std::int64_t newCut);

// The snake_case name and the sentence of a refusal code; any unknown code is the general
// refusal.
std::string_view RollRefusalCode(std::int32_t code);
std::u16string_view RollRefusalText(std::int32_t code);

// Moves the cut: the outgoing clip's tail and the incoming clip's head follow it, nothing else
// on the timeline moves. Labelled "Roll"; refused whenever the check refuses.
std::unique_ptr<crl::Command<Project>> RollEdit(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t cut, std::int64_t newCut);

}  // namespace rhv::project::commands
