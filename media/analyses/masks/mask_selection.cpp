#include "media/analyses/masks/mask_selection.h"

#include <algorithm>
#include <cmath>

#include "graphics/masks/mask_rasterizer.h"
#include "media/video/video_decoder.h"

namespace rhv::media {

namespace {

constexpr int kMaskSelectionMaxReads = 1024;

bool MaskSelectionCancelled(const MaskSelectionCancel& cancel) {
  return cancel && cancel();
}

}  // namespace

std::shared_ptr<const MaskSelectionFrame> DecodeMaskSelectionFrame(
    rhv::project::MediaItem item, std::int64_t sourceTime, std::string* message,
    const MaskSelectionCancel& cancel) {
  auto say = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
  };
  item.softwareDecodeOnly = true;
  item.optimizedState = rhv::project::OptimizedMediaState::NotRequested;
  item.optimizedPath.clear();
  VideoDecoder decoder = VideoDecoder::Create();
  if (!decoder.Open(item) || !decoder.Seek(sourceTime)) {
    say(decoder.LastError().empty() ? "The source frame could not be opened."
                                    : decoder.LastError());
    return nullptr;
  }
  std::optional<VideoFrame> frame;
  for (int reads = 0; reads < kMaskSelectionMaxReads; ++reads) {
    if (MaskSelectionCancelled(cancel)) return nullptr;
    frame = decoder.ReadFrame();
    if (!frame) break;
    if (frame->time + std::max<std::int64_t>(frame->duration, 1) > sourceTime) break;
  }
  const BgraFrameCheck check = frame ? CheckBgraFrame(*frame) : BgraFrameCheck{};
  if (!check.ok) {
    say("The selected frame could not be decoded.");
    return nullptr;
  }
  const double scale = std::min(
      static_cast<double>(kMaskSelectionLongSide) / std::max(frame->width, frame->height), 1.0);
  auto out = std::make_shared<MaskSelectionFrame>();
  out->width = std::max(static_cast<std::int32_t>(frame->width * scale), 1);
  out->height = std::max(static_cast<std::int32_t>(frame->height * scale), 1);
  out->sourceWidth = frame->width;
  out->sourceHeight = frame->height;
  out->time = sourceTime;
  out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * 4);
  const std::uint8_t* source = frame->pixels->data();
  for (std::int32_t j = 0; j < out->height; ++j) {
    if (MaskSelectionCancelled(cancel)) return nullptr;
    const std::int64_t sy =
        std::min<std::int64_t>(static_cast<std::int64_t>((j + 0.5) / scale), frame->height - 1);
    const std::uint8_t* row = source + sy * static_cast<std::int64_t>(check.stride);
    std::uint8_t* to = out->pixels.data() + static_cast<std::size_t>(j) * out->width * 4;
    for (std::int32_t k = 0; k < out->width; ++k) {
      const std::int64_t sx =
          std::min<std::int64_t>(static_cast<std::int64_t>((k + 0.5) / scale), frame->width - 1);
      std::copy_n(row + sx * 4, 3, to + k * 4);
      to[k * 4 + 3] = 255;
    }
  }
  return out;
}

MaskSelectionPreview RenderMaskSelectionPreview(const MaskSelectionFrame& frame,
                                                rhv::project::Mask mask,
                                                const std::array<float, 3>& tint, bool matteOnly,
                                                const MaskSelectionCancel& cancel) {
  MaskSelectionPreview preview;
  if (!rhv::project::ApplyMaskTracking(mask, frame.time, &preview.message)) return preview;
  rhv::project::MaskRaster raster;
  if (!rhv::project::RasterizeMask(mask, frame.time, frame.sourceWidth, frame.sourceHeight,
                                   frame.width, frame.height, &raster, &preview.message, cancel)) {
    return preview;
  }
  const std::int32_t w = frame.width;
  const std::int32_t h = frame.height;
  if (raster.pixels.size() < static_cast<std::size_t>(w) * h ||
      frame.pixels.size() < static_cast<std::size_t>(w) * h * 4) {
    return preview;
  }
  std::vector<std::uint8_t> pixels(frame.pixels.size());
  for (std::int32_t y = 0; y < h; ++y) {
    if (MaskSelectionCancelled(cancel)) return MaskSelectionPreview{};
    for (std::int32_t x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      const std::uint8_t m = raster.pixels[at];
      std::uint8_t* out = pixels.data() + at * 4;
      const std::uint8_t* in = frame.pixels.data() + at * 4;
      if (matteOnly) {
        out[0] = out[1] = out[2] = m;
      } else {
        const double o = m / 255.0;
        // BGRA bytes against the red, green, blue tint.
        for (int c = 0; c < 3; ++c) {
          const double value = in[c] * (0.28 + 0.52 * o) + tint[2 - c] * 255.0 * 0.2 * o;
          out[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        }
      }
      out[3] = 255;
    }
  }
  auto inside = [&](std::int32_t x, std::int32_t y) {
    return raster.pixels[static_cast<std::size_t>(y) * w + x] >= 128;
  };
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (preview.outline.size() >= kMaskOutlineSegments) break;
      const bool here = inside(x, y);
      if (x + 1 < w && inside(x + 1, y) != here) {
        preview.outline.push_back({(x + 1) / fw, y / fh, (x + 1) / fw, (y + 1) / fh});
      }
      if (y + 1 < h && inside(x, y + 1) != here) {
        preview.outline.push_back({x / fw, (y + 1) / fh, (x + 1) / fw, (y + 1) / fh});
      }
    }
  }
  preview.pixels = std::move(pixels);
  return preview;
}

}  // namespace rhv::media
