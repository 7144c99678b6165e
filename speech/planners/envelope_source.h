#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"

namespace rhv::project::commands {

// Where the audio-driven planners read the analyses of a media item's audio stream. A planner
// never waits: a missing analysis makes it answer "analyzing" or "no analysis", and the caller
// plans again later. Implementations keep what they hand out alive for their own lifetime (one
// planning call).
class AudioEnvelopeSource {
 public:
  virtual ~AudioEnvelopeSource() = default;
  // The stream's level envelope (shared, read-only), or null.
  virtual std::shared_ptr<const crl::audio::FeatureTrack> LevelEnvelope(std::uint64_t mediaId,
                                                                        std::int32_t stream) = 0;
  // True while an analysis of the stream is queued or running.
  virtual bool IsAnalysisPending(std::uint64_t mediaId, std::int32_t stream) = 0;
  // The error of the stream's last failed analysis; empty when none.
  virtual std::u16string AnalysisError(std::uint64_t mediaId, std::int32_t stream) = 0;
  // Seconds of the stream analysed so far.
  virtual double AnalysisSeconds(std::uint64_t mediaId, std::int32_t stream) = 0;
  // The stream's voice activity (shared, read-only), or null.
  virtual std::shared_ptr<const crl::audio::VadTrack> VoiceActivity(std::uint64_t mediaId,
                                                                    std::int32_t stream) = 0;
  // True while the voice-activity analysis is queued or running.
  virtual bool IsVoiceAnalysisPending(std::uint64_t mediaId, std::int32_t stream) = 0;
};

}  // namespace rhv::project::commands
