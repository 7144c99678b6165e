#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/svg_media/svg_animation.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// SVG documents, read, checked, animated and drawn by the vector layer's own SVG code.
SvgInfo InspectSvgDocumentFile(std::u16string_view path);
SvgInfo InspectSvgDocumentBytes(std::string bytes);

// The document drawn once at exactly this size: premultiplied BGRA rows, or an error.
VectorRaster RenderSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height);

// An SVG document with SMIL animation for the callers that ask for pictures by time: the vector
// layer's animation evaluated at each time and drawn at the size it was opened with.
class SvgAnimationFrames {
 public:
  bool Load(std::u16string_view path, std::int32_t width, std::int32_t height);
  // The document at `ticks`; after a drawing failure, that failure from then on.
  VectorRaster SerializeAt(std::int64_t ticks);
  // The frame of the item's frame step that holds `time` (clamped to 0, snapped down to the
  // step), advancing `time` past it; nothing at or after the end, which is the animation's end
  // and at least 1/30 s.
  std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item, std::int64_t& time);
  const std::string& LastError() const { return error_; }

 private:
  SvgAnimation animation_;
  std::string error_;
};

}  // namespace rhv::media
