#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/settings/loudness_settings.h"

namespace rhv::exporting {

// Frames pulled from the export's mix: fills the buffer with up to the asked frames and answers
// how many it delivered (0 once the mix has a clip failure).
using LoudnessPull = std::function<std::int64_t(float* frames, std::int64_t count)>;
using LoudnessProgress = std::function<void(std::int64_t done, std::int64_t total)>;
using LoudnessCancel = std::function<bool()>;

// One filter of the normalisation graph, in the order they are linked.
struct LoudnessFilterStep {
  std::string instance;
  std::string filter;
  std::string options;  // empty: none
};

// The filter chain for a rate, a channel layout's text and the settings: source, loudnorm, the
// limiter when enabled, resample back to the rate, the meter, the format and the sink.
std::vector<LoudnessFilterStep> LoudnessFilterSteps(const LoudnessSettings& settings,
                                                    std::int32_t sampleRate,
                                                    const std::string& layout);

// Whether the normalisation takes this many channels: mono, stereo or 5.1.
bool LoudnessChannelsSupported(std::int32_t channels);

// Pulls `totalFrames` frames of the export's audio through the loudness filters (normalisation
// to the target, the optional true-peak limiter, a meter after both) and writes exactly
// totalFrames × channels little-endian floats to `temporaryPath`, made afresh (whatever stood at
// that name goes first; nothing is written through a link). Short filter output is padded with
// silence, surplus dropped. The report (may be null) describes the delivered audio. False with
// one sentence in `error` (may be null) on any failure or cancel; the graph is freed on every
// path, and the caller deletes the file whatever the outcome.
bool NormalizeLoudness(const LoudnessSettings& settings, std::int32_t sampleRate,
                       std::int32_t channels, std::int64_t totalFrames, const LoudnessPull& pull,
                       const std::filesystem::path& temporaryPath, LoudnessReport* report,
                       std::string* error, const LoudnessProgress& progress = {},
                       const LoudnessCancel& cancel = {});

}  // namespace rhv::exporting
