#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"
#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/commands/audio_edits/auto_edit.h"

// What one audio clip offers Um/Silence Removal: pauses from its analyses, and filler phrases
// and repeated words from its linked transcript, each a range in sequence time aligned to the
// frames and kept inside the clip. Cuts at word boundaries move to the quietest frame nearby.
namespace rhv::project::commands {

// Appends the clip's pause candidates (voice activity when speech detection is asked and the
// track is there, else the level envelope) and ANDs into `allSilent` whether the clip is silent
// from end to end.
void DetectSilenceRanges(const Clip& audioClip, const crl::audio::FeatureTrack& envelope,
                         const crl::audio::VadTrack* voice, const AutoEditSettings& settings,
                         std::vector<AutoEditRange>& candidates, crl::Rational rate,
                         bool& allSilent);

// Appends the filler and repeat candidates found in the transcript clip's words, counting the
// matches skipped for low confidence and the fillers that touch a neighbour into the plan.
void DetectWordRanges(const Clip& audioClip, const Clip& transcriptClip,
                      const crl::audio::FeatureTrack& envelope, const AutoEditSettings& settings,
                      AutoEditPlan& plan, std::vector<AutoEditRange>& candidates,
                      crl::Rational rate);

// Maps a source interval of the clip to a candidate: clamped to the clip's source, mapped to the
// timeline, aligned to frames (a pause's start rounds down, a word's up; ends round down) and
// clamped to the clip. Nothing when it comes out empty.
void AddAutoEditCandidate(const Clip& audioClip, std::int64_t sourceStart, std::int64_t sourceEnd,
                          AutoEditRangeKind kind, std::u16string text, crl::Rational rate,
                          std::vector<AutoEditRange>& candidates);

// The quietest point of the envelope within `window` seconds of the tick, in ticks, kept within
// [lo, hi].
std::int64_t SnapCutToQuietFrame(const crl::audio::FeatureTrack& envelope, std::int64_t tick,
                                 double window, std::int64_t lo, std::int64_t hi);

// The texts of words [first, end) joined with single spaces.
std::u16string JoinWordTexts(const std::vector<TranscriptWord>& words, std::size_t first,
                             std::size_t end);

}  // namespace rhv::project::commands
