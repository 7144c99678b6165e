#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "project/commands/audio_edits/parameter_keys.h"
#include "project/model/project.h"
#include "speech/planners/envelope_source.h"

// Animate from Audio: a parameter keyed from a sound, a pulse on every beat of its media or a
// level that follows its loudness. Planning reads only; AnimateFromAudio applies the keys.
namespace rhv::project::commands {

struct AnimateFromAudioSettings {
  std::int32_t drive = 0;  // 0 beats, 1 loudness
  double rangeMin = 0.0;   // at rest and at silence
  double rangeMax = 1.0;   // on a beat and at the loudest
  double pulseDecay = 0.15;    // seconds each pulse takes to fall back
  double keysPerSecond = 10.0;
  double smoothing = 0.0;  // seconds of level averaged into each key
};

enum class AnimateStatus : std::int32_t {
  Ok = 0,
  NoTarget = 1,
  NoParameter = 2,
  NoSource = 3,
  NoOverlap = 4,
  NoBeats = 5,
  Analyzing = 6,
  NoAnalysis = 7,
  TooManyKeys = 8,
  Locked = 9,
};

std::string_view AnimateStatusName(AnimateStatus status);
std::u16string_view AnimateStatusText(AnimateStatus status);

struct AnimateFromAudioPlan {
  AnimateStatus status = AnimateStatus::Ok;
  std::vector<CurveKey> keys;  // ticks from the target clip's start
  bool replacesKeyframes = false;
  double analysisSeconds = 0.0;
  std::uint64_t beatCount = 0;
  std::uint64_t wantedKeyCount = 0;
};

AnimateFromAudioPlan PlanAnimateFromAudio(const Sequence& sequence, const Project& project,
                                          std::uint64_t targetClipId, const ParameterRef& target,
                                          const std::vector<std::uint64_t>& sourceClipIds,
                                          const AnimateFromAudioSettings& settings,
                                          AudioEnvelopeSource& envelopes);

// "This clip's sound": the clip when it is an audio clip, else the audio clips among it and the
// clips sharing its group or link group.
std::vector<std::uint64_t> ListAudioSourceClips(const Sequence& sequence, std::uint64_t clipId);
// The track's audio clips that play while the clip does, in track order.
std::vector<std::uint64_t> ListTrackAudioClips(const Sequence& sequence, std::uint64_t clipId,
                                               std::uint64_t trackId);

// The loudness around a time, 0..1 over the 48 dB below the envelope's loud level, averaged over
// the frames within half the window either side; 0 for an unusable envelope.
double LoudnessAt(const crl::audio::FeatureTrack& envelope, double seconds, double window);

}  // namespace rhv::project::commands
