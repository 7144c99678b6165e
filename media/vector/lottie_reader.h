#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"
#include "media/video/video_frame.h"
#include "platform/time/rational.h"
#include "project/clips/media_item.h"

namespace rlottie {
class Animation;
}

namespace rhv::media {

// Lottie JSON documents and dotLottie archives (their initial animation), read and drawn by
// rlottie.
LottieInfo InspectLottieDocumentFile(std::u16string_view path);
LottieInfo InspectLottieDocumentBytes(std::string bytes, std::u16string_view name);

// A loaded Lottie document drawn at one size. Pictures are premultiplied BGRA rows of exactly the
// load size; a time maps to the document frame that contains it.
class LottieRasterizer {
 public:
  LottieRasterizer();
  ~LottieRasterizer();
  LottieRasterizer(const LottieRasterizer&) = delete;
  LottieRasterizer& operator=(const LottieRasterizer&) = delete;

  bool Load(std::u16string_view path, std::int32_t width, std::int32_t height);
  VectorRaster RenderAt(std::int64_t ticks);
  // The frame starting at `time` and lasting to the next document frame (or the end), advancing
  // `time` by that; nothing at or after the end, or when drawing failed (LastError says why).
  std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item, std::int64_t& time);

  const std::string& LastError() const { return error_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int64_t Duration() const { return duration_; }  // ticks; 0 until loaded
  crl::Rational FrameRate() const { return rate_; }

 private:
  std::unique_ptr<rlottie::Animation> animation_;
  std::string error_;
  std::int32_t width_ = 1920;
  std::int32_t height_ = 1080;
  std::int64_t duration_ = 0;
  std::int64_t frames_ = 0;
  crl::Rational rate_;
};

// The largest picture the vector renderers draw: larger requests are refused rather than
// allocated, since sizes come from documents.
inline constexpr std::int32_t kMaxVectorSide = 16384;
inline constexpr std::int64_t kMaxVectorPixels = std::int64_t{8192} * 8192;

// Empty when the size may be drawn, else the refusal message.
std::string CheckVectorRenderSize(std::int32_t width, std::int32_t height);

}  // namespace rhv::media
