#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// SVG documents, read, checked and drawn by the vector layer's own SVG reader and rasteriser.
// Animation is not evaluated yet, so an animated document is reported as a still with its
// animation named among the features not drawn.
SvgInfo InspectSvgDocumentFile(std::u16string_view path);
SvgInfo InspectSvgDocumentBytes(std::string bytes);

// The document drawn once at exactly this size: premultiplied BGRA rows, or an error.
VectorRaster RenderSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height);

// A loaded SVG document for the callers that ask for pictures by time. Since animation is not
// evaluated, every time gives the same picture, drawn once at load.
class SvgAnimation {
 public:
  bool Load(std::u16string_view path, std::int32_t width, std::int32_t height);
  VectorRaster SerializeAt(std::int64_t ticks) const;
  // The frame of the item's frame step that holds `time` (clamped to 0, snapped down to the
  // step), advancing `time` past it; nothing at or after the end. With no animation evaluated,
  // the document lasts as long as the item (at least 1/30 s).
  std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item, std::int64_t& time);
  const std::string& LastError() const { return error_; }

 private:
  VectorRaster picture_;
  std::string error_;
};

}  // namespace rhv::media
