#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/ffmpeg/media_input.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// The pictures of one media item as a sequence of frames, from the position of the last seek.
// Callers read forward until a frame's interval covers the time they want. Move-only; an empty
// (moved-from) decoder answers as one that is not open. One thread at a time.
//
// Decoding is in software unless the process-wide decode configuration holds a hardware decode
// device (none exists on this platform): frames are then CPU BGRA pictures (layout 1). With a
// device, a stream it has room for is decoded through a hardware session, and any failure of that
// session before or while pictures arrive continues silently in software from the last target
// time. Setting the item's softwareDecodeOnly keeps hardware out.
class VideoDecoder {
 public:
  static VideoDecoder Create();
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(VideoDecoder&&) noexcept;
  VideoDecoder& operator=(VideoDecoder&&) noexcept;

  // Replaces any previous state. `bytes` (may be null) may hold the file in memory. On failure
  // LastError holds the reason.
  bool Open(const rhv::project::MediaItem& item, SourceBytesProvider* bytes = nullptr);
  // The next picture; nothing at the end (LastError unchanged) or on error (LastError says why).
  std::optional<VideoFrame> ReadFrame();
  bool Seek(std::int64_t ticks);
  bool IsOpen() const;
  // Software pictures are handed out as the codec made them (layout kLayoutDecoderPlanes)
  // instead of converted to BGRA, for callers that take YUV themselves; hardware pictures, stills
  // and vector media are unaffected. Holds across Open.
  void SetKeepDecoderPlanes(bool keep);
  bool IsHardwareAccelerated() const;
  const std::string& LastError() const;
  void Reset();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool keepPlanes_ = false;
};

// Whether the media item's recorded probe values match the stream well enough to skip reading
// the stream information. Exposed for its tests.
struct FastOpenFacts {
  bool fileIsItemPath = false;
  bool streamHasDecoder = false;
  std::u16string streamCodec;
  std::int32_t streamWidth = 0;
  std::int32_t streamHeight = 0;
  std::int32_t fileVideoStreams = 0;
  std::int64_t timeBaseNum = 0;
  std::int64_t timeBaseDen = 0;
  std::int64_t streamDurationTicks = 0;  // 0 when unknown
  std::int64_t averageRateNum = 0;
  std::int64_t averageRateDen = 0;
  std::u16string streamPixelFormat;  // empty when unset
};
bool FastOpenCheck(const rhv::project::MediaItem& item, const FastOpenFacts& facts);

}  // namespace rhv::media
