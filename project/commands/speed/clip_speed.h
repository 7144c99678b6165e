#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/trim/trim_clips.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Change how fast clips play: the source range and the start stay, the timeline length follows
// the new speed and the keyframes stretch with it. Without ripple a shorter clip leaves a gap and
// a longer one must not reach the next clip; with ripple what follows each retimed clip moves by
// the change, on its track and on sync-locked tracks. A listed clip that is gone is passed over,
// one on a locked track refuses all. No command for no clips or an unusable rate.
// "Set Clip Speed": the given rate, each clip keeping its direction and pitch handling.
std::unique_ptr<crl::Command<Project>> SetClipRate(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   crl::Rational rate, bool ripple);
// "Reverse": the given direction, each clip keeping its rate and pitch handling.
std::unique_ptr<crl::Command<Project>> SetClipReverse(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool reverse, bool ripple);
// "Set Clip Speed": the given record whole.
std::unique_ptr<crl::Command<Project>> SetClipSpeed(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds, Speed speed,
                                                    bool ripple);

// Drags clip edges to new positions (snapped to the frame grid) and plays the unchanged source
// range at the speed that fills the new length; the other edge stays. Refused when a length is
// under one frame or a stretched clip would overlap another. No command for no trims; labelled
// "Time Stretch".
std::unique_ptr<crl::Command<Project>> RateStretchClips(std::uint64_t sequenceId,
                                                        std::vector<ClipTrim> trims);

}  // namespace rhv::project::commands
