#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

using DenoiseProfiles = std::vector<std::shared_ptr<const crl::dsp::DenoiseProfile>>;

// Switches de-noising of the listed audio clips on or off in one step. Off bypasses every
// Denoise effect that is on, so its settings and profile survive. On switches on the clip's
// last enabled Denoise effect (else its first, else a new one at the end of the stack) and,
// when profiles are given (one per clip, in list order), hands it the clip's profile. One clip
// that is not audio, gone or on a locked track refuses all. No command for no clips or a
// profile count that differs from the clip count. "De-noise" or "Bypass De-noise".
std::unique_ptr<crl::Command<Project>> SetClipsDenoise(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       bool enabled, DenoiseProfiles profiles);

}  // namespace rhv::project::commands
