#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/vector_readers.h"

namespace rhv::media {

// SVG documents, read and drawn by librsvg. librsvg draws a document's static state only, so an
// animated document is reported as a still with its animation named among the features not drawn.
SvgInfo InspectSvgDocumentFile(std::u16string_view path);
SvgInfo InspectSvgDocumentBytes(std::string bytes);

// The document drawn once at exactly this size: premultiplied BGRA rows, or an error.
VectorRaster RasterizeSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height);

// A loaded SVG document for the callers that ask for pictures by time. Since animation is not
// evaluated, every time gives the same picture, drawn once at load.
class SvgAnimation {
 public:
  bool Load(std::u16string_view path, std::int32_t width, std::int32_t height);
  VectorRaster SerializeAt(std::int64_t ticks) const;
  const std::string& LastError() const { return error_; }

 private:
  VectorRaster picture_;
  std::string error_;
};

}  // namespace rhv::media
