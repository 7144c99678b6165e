#include "media/vector/svg_reader.h"

#include <algorithm>
#include <utility>

#include "graphics/svg_media/svg_import.h"
#include "graphics/svg_media/svg_raster_worker.h"
#include "media/vector/lottie_reader.h"
#include "media/vector/raster_frame.h"

namespace rhv::media {
namespace {

SvgInfo ToSvgInfo(SvgImportInfo imported) {
  SvgInfo info;
  info.width = imported.width;
  info.height = imported.height;
  info.animationDuration = imported.duration;
  info.detail = std::move(imported.animationNote);
  info.error = std::move(imported.error);
  info.unsupportedFeatures = std::move(imported.unsupportedFeatures);
  return info;
}

}  // namespace

SvgInfo InspectSvgDocumentFile(std::u16string_view path) {
  return ToSvgInfo(InspectSvgFile(path));
}

SvgInfo InspectSvgDocumentBytes(std::string bytes) {
  return ToSvgInfo(InspectSvgText(std::move(bytes)));
}

VectorRaster RenderSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height) {
  VectorRaster raster;
  raster.error = CheckVectorRenderSize(width, height);
  if (!raster.error.empty()) return raster;
  return ToVectorRaster(RasterizeSvgFile(path, width, height));
}

bool SvgAnimationFrames::Load(std::u16string_view path, std::int32_t width,
                              std::int32_t height) {
  error_.clear();
  if (!animation_.OpenFile(path, width, height)) {
    error_ = animation_.Error();
    return false;
  }
  return true;
}

VectorRaster SvgAnimationFrames::SerializeAt(std::int64_t ticks) {
  if (!error_.empty()) {
    VectorRaster raster;
    raster.error = error_;
    return raster;
  }
  return ToVectorRaster(animation_.SerializeAt(ticks));
}

std::optional<VideoFrame> SvgAnimationFrames::FrameAt(const rhv::project::MediaItem& item,
                                                      std::int64_t& time) {
  const std::int64_t end = std::max<std::int64_t>(animation_.End(), kShortestSvgAnimation);
  if (time >= end) return std::nullopt;
  const std::int64_t step = ItemFrameStep(item);
  const std::int64_t start = std::max<std::int64_t>(time, 0) / step * step;
  const VectorRaster raster = SerializeAt(start);
  std::optional<VideoFrame> frame =
      RasterFrameAt(raster, item, start, std::min(end - start, step), &error_);
  if (frame) time = start + frame->duration;
  return frame;
}

}  // namespace rhv::media
