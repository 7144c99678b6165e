#pragma once

#include <cstdint>

#include "audio/features/feature_track.h"

namespace crl::audio {

struct FeatureSampleQuery {
  double time = 0.0;
  float attackSeconds = 0.0f;   // how far ahead of the time a frame still counts
  float releaseSeconds = 0.0f;  // how far behind the time a frame still counts
  bool perChannelBands = false;
  const BeatGrid* beatGrid = nullptr;  // instead of the track's own
};

struct FeatureSample {
  bool valid = false;
  uint32_t channels = 0;
  float bands[64] = {};
  float channelBands[2][64] = {};
  float channelLevels[2] = {};
  float level = 0.0f;
  float peak = 0.0f;
  float onset = 0.0f;
  float low = 0.0f;
  float mid = 0.0f;
  float high = 0.0f;
  bool beatValid = false;
  int64_t beatIndex = -1;
  double beatPhase = 0.0;
  double secondsSinceBeat = 0.0;
  double secondsUntilBeat = 0.0;
};

// What the audio is doing at a time, each level a peak-hold over the window: frames ahead rise in
// over the attack, frames behind fall away over the release.
FeatureSample SampleFeatures(const FeatureTrack& track, const FeatureSampleQuery& query);

}  // namespace crl::audio
