#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rhv::media {
class SourceBytesProvider;
}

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
  // Hands an open decoder to a new job: a new cancel check, and the cancelled flag and error
  // text of the old job forgotten.
  virtual void SetCancelCheck(std::function<bool()>) {}
  // The last open, seek or read stopped because the cancel check asked it to.
  virtual bool WasCancelled() const { return false; }
  // Everything needed for reading is still in place, so another job may take the decoder over.
  virtual bool IsUsable() const { return true; }
};

// Opens a decoder on a file's stream at a rate and channel count, reading the file from
// `resident` when that store holds it (may be null); null with `error` set (empty when the
// cancel check stopped it). The media decoder of media/ is opened through it.
using OpenClipAudioDecoder = std::function<std::unique_ptr<ClipAudioDecoder>(
    const std::u16string& path, int32_t streamIndex, int32_t sampleRate, int32_t channels,
    media::SourceBytesProvider* resident, const std::function<bool()>& cancel, std::string& error)>;

}  // namespace rhv::engine
