#pragma once

#include <cstdint>
#include <vector>

#include "project/commands/audio_edits/auto_edit.h"
#include "project/model/project.h"
#include "speech/planners/envelope_source.h"

namespace rhv::project::commands {

// What Um/Silence Removal would cut from the selected clips (grown over their link and group
// shares): pauses from the audio clips' analyses, fillers and repeats from their linked
// transcripts. A stretch is proposed only where every analysed clip covering it proposes it;
// candidates that touch a keep range or a transition on a target track stay. Reads only; a
// missing analysis answers "analyzing" or "no analysis" and the caller plans again later.
AutoEditPlan PlanUmSilenceRemoval(const Sequence& sequence, const Project& project,
                                  const std::vector<std::uint64_t>& clipIds,
                                  const AutoEditSettings& settings, AudioEnvelopeSource& envelopes);

}  // namespace rhv::project::commands
