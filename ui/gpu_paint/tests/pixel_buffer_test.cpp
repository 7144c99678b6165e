#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "ui/gpu_paint/gpu_renderer.h"

namespace crl::ui {
namespace {

class PixelBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::SetSoftwareAdapterSwitch(true);
    NativeSurface surface;
    surface.pixelWidth = 16;
    surface.pixelHeight = 8;
    ASSERT_TRUE(renderer.Initialize(surface, true));
  }
  // Paints the buffer over the whole target and answers the red of pixel (4, 4).
  int PaintedRed(const PixelBuffer& buffer) {
    if (!BeginFrameWhenReady()) return -1;
    renderer.Clear({0, 0, 0, 1});
    renderer.DrawPixelBuffer(buffer, {0, 0, 16, 8});
    FrameCapture capture;
    if (!renderer.Present(nullptr, &capture) || !capture.complete) return -1;
    return capture.pixels[(4 * 16 + 4) * 4 + 2];
  }
  // The GPU path skips frame starts while the last frame is in flight.
  bool BeginFrameWhenReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (renderer.BeginFrame()) return true;
    }
    return false;
  }
  GpuRenderer renderer;
};

// Pixels are taken again only with a new version (or size, or alpha mode): the caller's promise
// that unchanged versions mean unchanged pixels saves the upload.
TEST_F(PixelBufferTest, UploadedAgainOnlyForANewVersion) {
  std::vector<uint32_t> pixels(4, 0xFF400000u);
  PixelBuffer buffer;
  buffer.pixels = pixels.data();
  buffer.width = buffer.height = 2;
  buffer.version = 1;
  buffer.ownerKey = 0x1000;
  EXPECT_EQ(PaintedRed(buffer), 0x40);
  std::fill(pixels.begin(), pixels.end(), 0xFFC00000u);
  EXPECT_EQ(PaintedRed(buffer), 0x40);
  buffer.version = 2;
  EXPECT_EQ(PaintedRed(buffer), 0xC0);
  EXPECT_EQ(renderer.PixelBuffers(), 1u);
  EXPECT_EQ(renderer.Painter()->ImageSlots(), 1u);
}

TEST_F(PixelBufferTest, LeastRecentlyDrawnBuffersAreLetGoBeyondTheBound) {
  const std::vector<uint32_t> pixels(4, 0xFF00FF00u);
  PixelBuffer buffer;
  buffer.pixels = pixels.data();
  buffer.width = buffer.height = 2;
  buffer.version = 1;
  ASSERT_TRUE(BeginFrameWhenReady());
  for (uint64_t key = 1; key <= 512; ++key) {
    buffer.ownerKey = key << 8;
    renderer.DrawPixelBuffer(buffer, {0, 0, 2, 2});
  }
  EXPECT_EQ(renderer.PixelBuffers(), 512u);
  ASSERT_TRUE(renderer.Present(nullptr, nullptr));
  ASSERT_TRUE(BeginFrameWhenReady());
  buffer.ownerKey = 513 << 8;
  renderer.DrawPixelBuffer(buffer, {0, 0, 2, 2});
  EXPECT_EQ(renderer.PixelBuffers(), 384u);
  ASSERT_TRUE(renderer.Present(nullptr, nullptr));
}

}  // namespace
}  // namespace crl::ui
