#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/ffmpeg/media_input.h"

namespace rhv::media {

// One audio stream of a media file as interleaved 32-bit float samples at the rate and channel
// count the caller asks for, read in blocks from the position of the last seek with sample
// accuracy. Channels come in FFmpeg's default order for the count. Move-only; an empty handle
// fails every operation softly. One thread at a time.
//
// A short Read has three causes, told apart in this order: IsCancelled, a non-empty LastError,
// else the end of the stream.
class AudioDecoder {
 public:
  // Answers true to stop; called between steps and from inside FFmpeg's blocking reads, so it
  // must be cheap and safe against whoever sets the condition. A throw counts as true.
  using CancelFunction = std::function<bool()>;

  static AudioDecoder Create();
  AudioDecoder();
  ~AudioDecoder();
  AudioDecoder(AudioDecoder&&) noexcept;
  AudioDecoder& operator=(AudioDecoder&&) noexcept;

  // Replaces any previous state by a fresh one. A negative, too large or non-audio
  // `streamIndex` picks the best audio stream. The rate is at least 8000 and the channel count
  // at least 1. `bytes` (may be null) may hold the file in memory.
  bool Open(const std::u16string& path, int streamIndex, int sampleRate, int channels,
            SourceBytesProvider* bytes = nullptr, CancelFunction cancel = {});
  // Up to `frames` frames into `destination`; the count written.
  std::uint64_t Read(float* destination, std::uint64_t frames);
  // The next Read starts at the sample of that time (negative times count as 0).
  bool Seek(std::int64_t ticks);
  const std::string& LastError() const;
  bool IsOpen() const;
  bool IsCancelled() const;
  // Hands an open decoder to a new job: replaces the cancel check and clears the cancelled flag
  // and the error text.
  void SetCancelCallback(CancelFunction cancel);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace rhv::media
