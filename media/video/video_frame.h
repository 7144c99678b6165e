#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/cutout/cutout_matte.h"
#include "media/hardware/hardware_decode_session.h"
#include "media/probe/stream_probe.h"

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace rhv::media {

// Pixel layouts of a frame.
inline constexpr std::int32_t kLayoutDecoderSurface = 0;  // the decoder's own (NV12 family)
inline constexpr std::int32_t kLayoutBgra8 = 1;
inline constexpr std::int32_t kLayoutEightBytesPerPixel = 2;
// The software decoder's own planes, unconverted: keepAlive holds the AVFrame (DecoderPlanes).
inline constexpr std::int32_t kLayoutDecoderPlanes = 3;

// One decoded or rendered picture as a value: copies share the pixels and the keep-alive owner,
// and the last copy releases what the decoder lent.
struct VideoFrame {
  std::int64_t time = 0;      // ticks from the stream start
  std::int64_t duration = 0;  // ticks
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t displayWidth = 0;  // 0 for decoded video
  std::int32_t displayHeight = 0;
  bool onGpu = false;
  std::int32_t layout = kLayoutBgra8;
  std::shared_ptr<void> texture;  // a GPU picture, when onGpu
  std::int32_t textureSlice = 0;
  std::shared_ptr<std::vector<std::uint8_t>> pixels;  // CPU BGRA rows
  std::int32_t rowPitch = 0;
  std::shared_ptr<void> keepAlive;
  HardwareDecodedPicture gpuPicture;  // a hardware decode session's picture, when it made this one
  SourceColor color;

  // Keys the picture with the Cutout effect: computes its matte and composites it in the
  // settings' view into a new pixel array (holders of the old array are unaffected). False, and
  // the frame unchanged, for anything but a whole CPU BGRA picture.
  bool ApplyCutout(const CutoutParams& params);
};

// Whether a frame is a whole CPU BGRA picture that can be read row by row, and the row stride to
// read it with (the row pitch, or width × 4 when the pitch is 0).
struct BgraFrameCheck {
  std::int32_t stride = 0;
  bool ok = false;
};
BgraFrameCheck CheckBgraFrame(const VideoFrame& frame);

// The decoder's picture of a frame in layout kLayoutDecoderPlanes; null for any other frame.
const AVFrame* DecoderPlanes(const VideoFrame& frame);

enum class BgraConversion { kConverted, kNotPrepared, kNotConverted };
// Converts a decoder picture into 8-bit BGRA rows of `pitch` bytes at `rows`, reading YUV with
// the colour's matrix and range. `*scaler` is kept for the next picture (the caller frees it).
BgraConversion ConvertPlanesToBgra(const AVFrame& planes, const SourceColor& color,
                                   SwsContext** scaler, std::uint8_t* rows, int pitch);

}  // namespace rhv::media
