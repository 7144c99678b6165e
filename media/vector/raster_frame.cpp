#include "media/vector/raster_frame.h"

#include <memory>
#include <utility>

#include "platform/time/tick_math.h"

namespace rhv::media {

VectorRaster ToVectorRaster(RasterFrame frame) {
  VectorRaster raster;
  raster.pixels = std::move(frame.pixels);
  raster.width = frame.width;
  raster.height = frame.height;
  raster.stride = frame.stride;
  raster.error = std::move(frame.error);
  raster.warnings = std::move(frame.unsupportedFeatures);
  return raster;
}

std::int64_t ItemFrameStep(const rhv::project::MediaItem& item) {
  const std::int64_t step = crl::FrameDuration(item.frameRate);
  return step > 0 ? step : 10160640000;
}

VideoFrame MakeRasterFrame(const VectorRaster& raster, const rhv::project::MediaItem& item) {
  VideoFrame frame;
  frame.time = 0;
  frame.duration = ItemFrameStep(item);
  frame.width = raster.width;
  frame.height = raster.height;
  frame.displayWidth = item.width > 0 ? item.width : raster.width;
  frame.displayHeight = item.height > 0 ? item.height : raster.height;
  frame.onGpu = false;
  frame.layout = kLayoutBgra8;
  // Frames never write into their pixels (a Cutout replaces the array), so sharing the raster's
  // read-only rows is safe.
  frame.pixels = std::const_pointer_cast<std::vector<std::uint8_t>>(raster.pixels);
  frame.rowPitch = raster.stride;
  frame.color =
      SourceColor{rhv::project::ColorMatrix::Rgb, rhv::project::ColorRange::Full,
                  rhv::project::ColorTransfer::Srgb, rhv::project::ColorPrimaries::Bt709, 8};
  return frame;
}

std::optional<VideoFrame> RasterFrameAt(const VectorRaster& raster,
                                        const rhv::project::MediaItem& item, std::int64_t start,
                                        std::int64_t duration, std::string* error) {
  if (!raster.pixels) {
    *error = raster.error;
    return std::nullopt;
  }
  VideoFrame frame = MakeRasterFrame(raster, item);
  frame.time = start;
  frame.duration = duration;
  return frame;
}

}  // namespace rhv::media
