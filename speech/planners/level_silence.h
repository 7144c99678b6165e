#pragma once

#include <utility>
#include <vector>

#include "audio/features/feature_track.h"

// Quiet stretches of a sound found on its feature track: a gate below the sound's own loud
// level, hysteresis, a shortest pause, audio kept at both ends of each cut, and pauses joined
// across short gaps without loud frames. Levels are bytes on a -90 dB (0) to 0 dB (255) scale;
// a frame's peak is its loudest channel.
namespace rhv::project::commands {

struct SilenceDetectionSettings {
  float thresholdDb = 0.0f;    // how far below the loud level the gate lies
  float hysteresisDb = 0.0f;   // how far above the gate an open silence may rise
  double minimumSilence = 0.0;  // seconds; shorter silences are not cut
  double leadIn = 0.0;          // seconds kept at a cut's start
  double leadOut = 0.0;         // seconds kept at a cut's end
  double minimumKeep = 0.0;     // seconds; a shorter quiet gap between two silences is cut too
};

// The silences, (start, end) seconds from the track's start, ascending and apart; none for a
// track that fails its checks. Negative settings count as 0.
std::vector<std::pair<double, double>> DetectSilenceRanges(const crl::audio::FeatureTrack& track,
                                                           const SilenceDetectionSettings& settings);

// The start of the quietest frame within the radius of the time (a frame scored by the mean
// peak of itself and its neighbours; the earliest on ties), at most the duration; the time
// itself for a track that fails its checks, a time or radius that is no finite number, a
// negative radius, or no frame in reach.
double QuietestPointNear(const crl::audio::FeatureTrack& track, double seconds, double radius);

// A level fraction of the -90..0 dB scale (clamped to 0..1) in dB.
float LevelToDecibels(float fraction);

// a is above b by more than a relative tolerance of 2^-20 (at least 2^-20).
bool ExceedsWithTolerance(float a, float b);

}  // namespace rhv::project::commands
