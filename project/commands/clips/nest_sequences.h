#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "project/commands/clips/clip_placement.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Places existing sequences, one after another from the frame that holds `at`, as nested clips
// on a track of the sequence (or on a track the request creates), their sound on an audio
// track, linked to the picture. An audio track as target takes only the sound. No command for a
// zero or repeated-zero id, an empty list, a negative time, no track and no request, or a
// request for a transcript track or for two tracks. Labelled "Nest Sequence" or "Nest Sequences".
std::unique_ptr<crl::Command<Project>> NestSequences(std::uint64_t sequenceId,
                                                     std::uint64_t trackId,
                                                     std::vector<std::uint64_t> nestedIds,
                                                     std::int64_t at, EditMode mode,
                                                     std::optional<NewTrackRequest> newTrack);
std::unique_ptr<crl::Command<Project>> NestSequences(std::uint64_t sequenceId,
                                                     std::uint64_t trackId, std::uint64_t nestedId,
                                                     std::int64_t at, EditMode mode,
                                                     std::optional<NewTrackRequest> newTrack);

}  // namespace rhv::project::commands
