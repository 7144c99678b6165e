#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/commands/clips/clip_placement.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// How moved and duplicated clips meet what is at their destination.
enum class MoveMode : std::int32_t {
  Refuse = 0,     // any overlap refuses the whole edit
  Overwrite = 1,  // the placed clip trims, splits or removes what it covers
  Insert = 2,     // later material is pushed right first
};

// One clip to move or duplicate; the order of the list is the order of placement.
struct ClipMove {
  std::uint64_t clipId = 0;
  std::uint64_t targetTrackId = 0;  // 0: the track that holds the clip now
  bool toNewTrack = false;          // onto a track the request creates; targetTrackId is ignored
};

// Moves exactly the given clips by `delta` ticks and/or to other tracks, creating the requested
// tracks first. Transitions whose clips all travel together to another track go with them. With
// autoCrossfade, an overwrite that covers one end of one clip gets a crossfade there. No command
// for an empty list, a move that goes nowhere, a new track without a request, or a request for
// two tracks of one kind. Labelled `label`, else "Move (Insert)" or "Move".
std::unique_ptr<crl::Command<Project>> MoveClipsTo(std::uint64_t sequenceId,
                                                   std::vector<ClipMove> moves, std::int64_t delta,
                                                   MoveMode mode,
                                                   std::optional<NewTrackRequest> newTrack,
                                                   bool autoCrossfade, std::u16string label);

// Places copies of the clips `delta` ticks later and/or on other tracks, with fresh ids; links
// and groups shared by two or more of the copied clips are shared by the copies under new ids.
// Labelled "Duplicate (Insert)" or "Duplicate".
std::unique_ptr<crl::Command<Project>> DuplicateClipsTo(std::uint64_t sequenceId,
                                                        std::vector<ClipMove> moves,
                                                        std::int64_t delta, MoveMode mode,
                                                        std::optional<NewTrackRequest> newTrack);
// The same for clips named by id: a target track applies only to a single clip, and every copy
// goes to a new track when a request is given.
std::unique_ptr<crl::Command<Project>> DuplicateClipsTo(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        std::int64_t delta,
                                                        std::uint64_t targetTrackId, MoveMode mode,
                                                        std::optional<NewTrackRequest> newTrack);

}  // namespace rhv::project::commands
