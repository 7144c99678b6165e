#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Shifts which part of their source the clips show, leaving them where they are on the
// timeline: the source in and out points move together. Every clip takes the same offset,
// limited by the clip with the least source to spare in that direction. A timeline offset is
// measured as the picture is dragged (right shows earlier material, converted by each clip's
// speed and direction); a source offset moves the points as it is. Refused when no source can
// move. No command for no clips or a zero offset; labelled "Slip".
std::unique_ptr<crl::Command<Project>> SlipClipsImpl(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     std::int64_t delta, bool timelineDelta);
std::unique_ptr<crl::Command<Project>> SlipClipsBySourceTicks(std::uint64_t sequenceId,
                                                              std::vector<std::uint64_t> clipIds,
                                                              std::int64_t delta);
std::unique_ptr<crl::Command<Project>> SlipClipsByTimelineTicks(std::uint64_t sequenceId,
                                                                std::vector<std::uint64_t> clipIds,
                                                                std::int64_t delta);

// Moves the clips along their tracks by `delta`, snapped to the frame grid, keeping their
// length and source; the clips that touch them and are not slid themselves absorb the move at
// the touching edge. Refused when a neighbour cannot (one frame at least, one tick for sound,
// within its source) or a moved clip would overlap another. No command for no clips or a zero
// offset; labelled "Slide".
std::unique_ptr<crl::Command<Project>> SlideClips(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds,
                                                  std::int64_t delta);

}  // namespace rhv::project::commands
