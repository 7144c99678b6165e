#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "project/clips/clip.h"
#include "project/records/effect.h"
#include "project/sequences/sequence.h"
#include "project/sequences/transcript_rules.h"
#include "project/tracks/track.h"

namespace rhv::project {

// The state of a captions effect's source, as the Inspector shows it.
enum class CaptionSourceCode : std::int32_t {
  Ready = 0,
  NoSource = 1,      // also any effect that is not a captions effect
  MissingTrack = 2,  // not in this sequence, or not a transcript track
  OtherSequence = 3,
  TrackDisabled = 4,
  NoWords = 5,  // an empty track, or a transcript clip without words
  NoCaptionAtPlayhead = 6,
  ClipDisabled = 7,
};

// The track and clip point into the sequence the status was taken from and stay valid while it
// is unchanged; either may be null.
struct CaptionSourceStatus {
  CaptionSourceCode code = CaptionSourceCode::NoSource;
  const Track* track = nullptr;  // whatever track the reference names in the sequence
  const Clip* clip = nullptr;    // the transcript clip under the tick, when there is one

  CaptionSourceStatus() = default;
  // The effect's source in the sequence at the timeline tick.
  CaptionSourceStatus(const Sequence& sequence, const Effect& effect, std::int64_t tick);
};

// The sentence for the code, in the interface language. A number outside the table reads as
// NoSource.
std::u16string CaptionSourceStatusText(CaptionSourceCode code);

// The reading rules that the captions effect of the clip applies to the transcript track at the
// timeline tick; none unless the effect really draws from that track of this sequence.
std::optional<TranscriptRules> CaptionRulesForTrack(const Sequence& sequence,
                                                    std::uint64_t captionsClipId,
                                                    std::uint64_t effectId,
                                                    std::uint64_t transcriptTrackId,
                                                    std::int64_t tick);

// The same for the track that holds the transcript clip.
std::optional<TranscriptRules> CaptionRulesForTranscriptClip(const Sequence& sequence,
                                                             std::uint64_t captionsClipId,
                                                             std::uint64_t effectId,
                                                             std::uint64_t transcriptClipId,
                                                             std::int64_t tick);

}  // namespace rhv::project
