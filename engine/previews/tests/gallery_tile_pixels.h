#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "media/video/video_frame.h"

namespace rhv::media::testing {

// The BGRA bytes of a tile picture the device drew, top row first.
inline std::vector<std::uint8_t> GalleryTilePixels(crl::ui::GraphicsDevice& device,
                                                   const VideoFrame& picture) {
  auto* resource = static_cast<crl::gpu::soft::Resource*>(picture.texture.get());
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(
      device.ReadBackBgra(resource->shared_from_this(), picture.width, picture.height, bytes));
  return bytes;
}

}  // namespace rhv::media::testing
