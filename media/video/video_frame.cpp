#include "media/video/video_frame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace rhv::media {

const AVFrame* DecoderPlanes(const VideoFrame& frame) {
  if (frame.onGpu || frame.layout != kLayoutDecoderPlanes) return nullptr;
  return static_cast<const AVFrame*>(frame.keepAlive.get());
}

BgraConversion ConvertPlanesToBgra(const AVFrame& planes, const SourceColor& color,
                                   SwsContext** scaler, std::uint8_t* rows, int pitch) {
  const auto source = static_cast<AVPixelFormat>(planes.format);
  *scaler = sws_getCachedContext(*scaler, planes.width, planes.height, source, planes.width,
                                 planes.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                 nullptr);
  if (*scaler == nullptr) return BgraConversion::kNotPrepared;
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
  if (descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0) {
    const int coefficients = color.matrix == rhv::project::ColorMatrix::Bt601    ? SWS_CS_ITU601
                             : color.matrix == rhv::project::ColorMatrix::Bt2020 ? SWS_CS_BT2020
                                                                                 : SWS_CS_ITU709;
    const int* table = sws_getCoefficients(coefficients);
    sws_setColorspaceDetails(*scaler, table, color.range == rhv::project::ColorRange::Full ? 1 : 0,
                             table, 1, 0, 1 << 16, 1 << 16);
  }
  std::uint8_t* destination[4] = {rows, nullptr, nullptr, nullptr};
  const int pitches[4] = {pitch, 0, 0, 0};
  const int scaled =
      sws_scale(*scaler, planes.data, planes.linesize, 0, planes.height, destination, pitches);
  return scaled == planes.height ? BgraConversion::kConverted : BgraConversion::kNotConverted;
}

BgraFrameCheck CheckBgraFrame(const VideoFrame& frame) {
  if (frame.onGpu || frame.layout != kLayoutBgra8 || !frame.pixels || frame.width <= 0 ||
      frame.width >= (1 << 29) || frame.height <= 0 || frame.rowPitch < 0) {
    return {};
  }
  const std::int32_t stride = frame.rowPitch == 0 ? frame.width * 4 : frame.rowPitch;
  if (stride < frame.width * 4) return {};
  if (frame.pixels->size() / static_cast<std::size_t>(frame.height) <
      static_cast<std::size_t>(stride)) {
    return {};
  }
  return {stride, true};
}

bool VideoFrame::ApplyCutout(const CutoutParams& params) {
  const BgraFrameCheck check = CheckBgraFrame(*this);
  if (!check.ok) return false;
  const std::int32_t stride = check.stride;
  std::vector<std::uint8_t> rgba;
  BgraToRgba(pixels->data(), width, height, stride, rgba);
  std::vector<std::uint8_t> matte;
  ComputeCutoutMatte(rgba, width, height, params, &matte);
  auto composited = std::make_shared<std::vector<std::uint8_t>>(*pixels);
  CompositeCutout(composited->data(), width, height, stride, matte, width, height, params);
  pixels = std::move(composited);
  return true;
}

}  // namespace rhv::media
