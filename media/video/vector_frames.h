#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// A loaded Lottie document or animated SVG that the video decoder reads frame by frame.
class VectorFrameReader {
 public:
  virtual ~VectorFrameReader() = default;
  // The frame whose interval holds `time`, drawn at the load size, advancing `time` past it;
  // nothing at or after the document's end, or when drawing failed (LastError then says why).
  virtual std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item,
                                            std::int64_t& time) = 0;
  virtual const std::string& LastError() const = 0;
};

// How the video decoder opens vector media. The vector media code sits above this layer and
// installs these at start-up; until then Lottie and SVG items fail to open with a message.
// Openers return null or nothing with `error` set when the document cannot be used.
struct VectorFrameOpeners {
  std::function<std::unique_ptr<VectorFrameReader>(std::u16string_view path, std::int32_t width,
                                                   std::int32_t height, std::string* error)>
      openLottie;
  std::function<std::unique_ptr<VectorFrameReader>(std::u16string_view path, std::int32_t width,
                                                   std::int32_t height, std::string* error)>
      openSvgAnimation;
  // An SVG shown as a still: drawn once at the item's size into the one frame every read returns.
  std::function<std::optional<VideoFrame>(const rhv::project::MediaItem& item,
                                          std::u16string_view path, std::string* error)>
      rasterizeSvgStill;
};

// Replaces the process-wide openers (an empty member leaves that kind unopenable).
void InstallVectorFrameOpeners(VectorFrameOpeners openers);
VectorFrameOpeners CurrentVectorFrameOpeners();

}  // namespace rhv::media
