#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rhv::engine {

// What the clip readers need of a media decoder opened at the bus's sample rate and channel
// count: interleaved float frames from an exact source position on. The media decoder of
// media/ fits behind it; tests put samples in memory behind it.
class ClipAudioDecoder {
 public:
  virtual ~ClipAudioDecoder() = default;
  // Positions the decoder so that the next read starts exactly at that source tick (a negative
  // tick counts as 0); false with LastError set when it cannot.
  virtual bool Seek(int64_t sourceTick) = 0;
  // Frames delivered, decoding as needed: fewer at the end of the media, 0 on an error.
  virtual size_t Read(float* destination, size_t frames) = 0;
  virtual const std::string& LastError() const = 0;
};

}  // namespace rhv::engine
