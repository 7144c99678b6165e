#include "media/video/video_frame.h"

namespace rhv::media {

bool VideoFrame::ApplyCutout(const CutoutParams& params) {
  if (onGpu || layout != kLayoutBgra8 || !pixels || width <= 0 || width >= (1 << 29) || height <= 0)
    return false;
  const std::int32_t stride = rowPitch == 0 ? width * 4 : rowPitch;
  if (stride < width * 4) return false;
  if (pixels->size() / static_cast<std::size_t>(height) < static_cast<std::size_t>(stride))
    return false;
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
