#include "media/video/video_frame.h"

namespace rhv::media {

const AVFrame* DecoderPlanes(const VideoFrame& frame) {
  if (frame.onGpu || frame.layout != kLayoutDecoderPlanes) return nullptr;
  return static_cast<const AVFrame*>(frame.keepAlive.get());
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
