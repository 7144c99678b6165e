#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "project/animation/curve.h"
#include "project/clips/clip.h"
#include "project/records/transition.h"

namespace rhv::engine {

// The audio crossfades at a clip's head and tail that overlap a block.
struct ClipTransitionPair {
  const project::Transition* transitions[2] = {nullptr, nullptr};
  int count = 0;
};

// Values of a clip that the user is dragging, heard before the project changes.
struct LiveClipOverride {
  uint64_t clipId = 0;
  int64_t fadeIn = 0;
  int64_t fadeOut = 0;
  const project::Curve* gain = nullptr;  // null: the clip's own
  const project::Curve* pan = nullptr;   // null: the clip's own
  project::Curve gainStorage;
  project::Curve panStorage;
};

// One clip's block, shaped and added into the bus.
struct ClipMixRequest {
  const project::Clip* clip = nullptr;
  const float* source = nullptr;
  float* destination = nullptr;
  uint64_t frameCount = 0;
  int32_t channels = 0;
  int64_t timelineFrame = 0;
  int64_t frameStep = 1;
  int32_t sampleRate = 0;
  int64_t clipStartFrame = 0;
  const ClipTransitionPair* transitions = nullptr;
  const LiveClipOverride* liveOverride = nullptr;
  // Set when the clip is heard through a nested sequence: the nesting clip's id, its stored
  // gain, and the ticks between the timeline and its local time.
  uint64_t containerId = 0;
  const project::Curve* containerBaseGain = nullptr;
  int64_t containerTimeOffset = 0;
};

// Gain (dB), pan, channel levels, fades, crossfades and a live override, applied while the
// clip's block is added into the destination.
void MixClipIntoBus(const ClipMixRequest& request);

ClipTransitionPair CollectClipTransitions(const std::vector<project::Transition>& transitions,
                                          uint64_t clipId, int64_t fromTick, int64_t toTick);

// The product of the pair's crossfade gains for this clip at an absolute tick.
float CrossfadeGain(const ClipTransitionPair& pair, uint64_t clipId, int64_t tick);

// Equal power: −3 dB for each side in the centre.
std::pair<float, float> EqualPowerPanGains(double pan);

// The clip's fade gain with other fade lengths (its offsets and duration kept).
float FadeGainWithLengths(const project::Clip& clip, int64_t fadeIn, int64_t fadeOut,
                          int64_t clipTick);

}  // namespace rhv::engine
