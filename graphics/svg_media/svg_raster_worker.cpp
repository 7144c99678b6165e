#include "graphics/svg_media/svg_raster_worker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "graphics/svg/svg_parser.h"
#include "graphics/svg/svg_rasterizer.h"
#include "platform/threads/parallel_for_pool.h"

namespace rhv::media {

namespace {

std::atomic<std::int32_t> testRasterThreads{0};

std::int32_t OutputSide(std::int32_t requested, float pictureSide) {
  const std::int32_t side =
      requested >= 1 ? requested
                     : std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(pictureSide)));
  return std::min(side, kMaxSvgRasterSide);
}

}  // namespace

std::int32_t SvgBandCount(std::int32_t width, std::int32_t height, std::int32_t hardwareThreads) {
  if (static_cast<std::int64_t>(width) * height < kSvgBandPixels) return 1;
  return std::clamp(hardwareThreads, 1, kMaxSvgBands);
}

std::int32_t SvgRasterHardwareThreads() {
  const std::int32_t forced = testRasterThreads.load(std::memory_order_relaxed);
  if (forced > 0) return forced;
  return static_cast<std::int32_t>(std::thread::hardware_concurrency());
}

void SetSvgRasterHardwareThreadsForTesting(std::int32_t threads) {
  testRasterThreads.store(std::max(threads, 0), std::memory_order_relaxed);
}

RasterFrame RasterizeSvg(SvgInspection inspection, std::int32_t width, std::int32_t height) {
  RasterFrame frame;
  frame.unsupportedFeatures = std::move(inspection.unsupportedFeatures);
  if (inspection.picture == nullptr) {
    frame.error = std::move(inspection.error);
    return frame;
  }
  const SvgPicture& picture = *inspection.picture;
  const std::int32_t outWidth = OutputSide(width, picture.width);
  const std::int32_t outHeight = OutputSide(height, picture.height);
  const std::int32_t stride = outWidth * 4;
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(outHeight), 0);
  const float scale = static_cast<float>(outWidth) / picture.width;

  const std::int32_t bands = SvgBandCount(outWidth, outHeight, SvgRasterHardwareThreads());
  const std::int32_t rowsPerBand = (outHeight + bands - 1) / bands;
  const auto drawBands = [&](std::uint32_t begin, std::uint32_t end) {
    const SvgRasterizerOwner rasterizer = CreateSvgRasterizer();
    for (std::uint32_t band = begin; band < end; ++band) {
      const std::int32_t first = static_cast<std::int32_t>(band) * rowsPerBand;
      if (first >= outHeight) continue;
      const std::int32_t last = std::min(outHeight, first + rowsPerBand);
      RasterizeSvgPicture(*rasterizer, picture, 0.0f, 0.0f, scale,
                          pixels->data() + static_cast<std::size_t>(first) * stride, outWidth,
                          last - first, stride, first, SvgRasterOutput::kPremultipliedBgra);
    }
  };
  if (bands > 1) {
    crl::platform::ProcessParallelForPool().ParallelFor(static_cast<std::uint32_t>(bands), 1,
                                                        drawBands);
  } else {
    drawBands(0, 1);
  }
  inspection.picture.reset();

  frame.pixels = std::move(pixels);
  frame.width = outWidth;
  frame.height = outHeight;
  frame.stride = stride;
  return frame;
}

RasterFrame RasterizeSvgText(std::string text, std::int32_t width, std::int32_t height) {
  return RasterizeSvg(InspectSvgDocument(std::move(text)), width, height);
}

RasterFrame RasterizeSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height) {
  std::string text = ReadSvgFile(path);
  if (text.empty()) {
    RasterFrame frame;
    frame.error = "The SVG file could not be read.";
    return frame;
  }
  return RasterizeSvgText(std::move(text), width, height);
}

}  // namespace rhv::media
