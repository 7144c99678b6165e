#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_decoder.h"
#include "project/clips/clip.h"
#include "project/records/transition.h"

namespace rhv::engine {

// Ticks per second of every position in the project.
inline constexpr int64_t kTicksPerSecond = 254016000000;

int64_t TicksToFrames(int64_t ticks, int32_t sampleRate);
int64_t FramesToTicks(int64_t frames, int32_t sampleRate);

// The media item's channel mode applied in place: 0 source and 2 stereo leave the frames as they
// are; 1 gives every channel the mean of the frame; 4 copies channel 1 (channel 0 of a mono
// frame) and 3, like any other value, channel 0 into every channel.
void ApplyChannelMode(int mode, float* frames, int64_t frameCount, int channels);

// The clip's read geometry: a copy widened into its source handles so that it keeps sounding
// through the audio crossfades at its edges, as far as the media has material. Only the frames
// it locates come from it; gain, fades and effects still come from the clip itself.
project::Clip ExtendClipForCrossfades(const project::Clip& clip, int64_t mediaDuration,
                                      const std::vector<project::Transition>& transitions);

// Which frames of a block a clip filled.
struct VarispeedReadRange {
  int32_t firstIndex = -1;  // -1: none
  int32_t lastIndex = 0;
  int64_t firstTimelineFrame = 0;  // the smaller and the larger timeline frame of the two
  int64_t lastTimelineFrame = 0;
};

// Clips with a speed other than 100 % without pitch preservation, reversed clips and blocks
// with a frame step other than 1: decodes the needed source range once and resamples it,
// averaging when faster than one source frame per output frame, interpolating when slower.
// Frame i of the block sits at timeline frame timelineFrame + frameStep × i; its sound comes
// from lookAhead frames further on. Only a decoder failure fails (its text in `error`).
bool ReadVarispeedClipAudio(ClipAudioDecoder& decoder, int channelMode, const project::Clip& clip,
                            int32_t sampleRate, int32_t channels, int64_t timelineFrame,
                            int64_t frameStep, int32_t frameCount, float* destination,
                            std::vector<float>& scratch, std::vector<double>& positions,
                            VarispeedReadRange& range, std::string& error, int64_t lookAhead);

}  // namespace rhv::engine
