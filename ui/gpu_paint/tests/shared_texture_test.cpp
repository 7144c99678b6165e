#include <gtest/gtest.h>

#include <memory>

#include "gpu/device/graphics_device.h"
#include "gpu/device/shared_texture_registry.h"
#include "gpu/runtime/gpu_runtime.h"
#include "gpu/software/executor.h"
#include "gpu/software/handles.h"
#include "gpu/software/resource.h"
#include "ui/gpu_paint/gpu_renderer.h"

namespace crl::ui {
namespace {

std::shared_ptr<gpu::soft::Resource> Texture(uint32_t width, uint32_t height) {
  gpu::soft::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = gpu::soft::Format::B8G8R8A8Unorm;
  desc.miscFlags = gpu::soft::kMiscShared;
  return gpu::soft::Resource::MakeTexture(desc);
}

class SharedTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::SetSoftwareAdapterSwitch(true);
    NativeSurface surface;
    surface.pixelWidth = 32;
    surface.pixelHeight = 16;
    ASSERT_TRUE(renderer.Initialize(surface, true));
    ASSERT_TRUE(renderer.BeginFrame());
  }
  void TearDown() override {
    registry.Remove(texture.get());
    gpu::soft::CloseSharedHandle(fenceHandle);
  }
  void Register(uint32_t width, uint32_t height) {
    registry.Register(texture.get(), gpu::soft::CreateSharedHandle(texture),
                      static_cast<int32_t>(width), static_cast<int32_t>(height), true);
  }
  bool Draw(int32_t width, int32_t height) {
    return renderer.DrawImage(texture.get(), width, height, {0, 0, 8, 8}, 1, 0);
  }

  SharedTextureRegistry& registry = SharedTextureRegistry::Instance();
  std::shared_ptr<gpu::soft::Resource> texture = Texture(8, 6);
  std::shared_ptr<gpu::soft::Fence> fence = std::make_shared<gpu::soft::Fence>(3);
  gpu::soft::SharedHandle fenceHandle = gpu::soft::CreateSharedHandle(fence);
  GpuRenderer renderer;
};

// Nothing tells when the producer finished writing: drawing it could show half a picture.
TEST_F(SharedTextureTest, NothingIsDrawnWithoutTheProducersFence) {
  Register(8, 6);
  EXPECT_FALSE(Draw(8, 6));
  EXPECT_EQ(renderer.SharedTextures(), 0u);
  registry.SetFence(texture.get(), fenceHandle, 3);
  EXPECT_TRUE(Draw(8, 6));
  EXPECT_FALSE(renderer.DrawImage(nullptr, 8, 6, {0, 0, 8, 8}, 1, 0));
  EXPECT_FALSE(renderer.DrawImage(texture.get(), 8, 6, {0, 0, 0, 8}, 1, 0));
  for (const Rect& clip : {Rect{0, 0, 0, 8}, Rect{0, 0, 8, 8}}) {
    // An empty clip draws nothing; the source texels go to the destination.
    EXPECT_EQ(renderer.DrawImageRegion(texture.get(), 8, 6, {0, 0, 4, 4}, {0, 0, 8, 8}, Matrix3x2{},
                                       clip, 1),
              clip.width > 0);
  }
  ASSERT_TRUE(renderer.Present(nullptr, nullptr));
  EXPECT_FALSE(Draw(8, 6));  // between frames
}

TEST_F(SharedTextureTest, OpenedOnceAndOpenedAgainOnlyForANewRecordOrSize) {
  Register(8, 6);
  registry.SetFence(texture.get(), fenceHandle, 3);
  EXPECT_FALSE(Draw(4, 6));  // the registry's record is of another size
  EXPECT_EQ(renderer.SharedTextures(), 0u);
  ASSERT_TRUE(Draw(8, 6));
  ASSERT_TRUE(Draw(8, 6));
  EXPECT_EQ(renderer.SharedTextures(), 1u);
  EXPECT_EQ(renderer.Painter()->ImageSlots(), 1u);
  Register(8, 6);  // the producer made it again: a new record
  ASSERT_TRUE(Draw(8, 6));
  EXPECT_EQ(renderer.SharedTextures(), 1u);
  EXPECT_EQ(renderer.Painter()->ImageSlots(), 2u);  // the old slot retires with later frames
  // The caller's size changed under the same record: the entry goes, the next call reopens.
  EXPECT_FALSE(Draw(8, 4));
  EXPECT_EQ(renderer.SharedTextures(), 0u);
  EXPECT_TRUE(Draw(8, 6));
}

// A texture that was never registered is shared here, ordered by the fence the media device
// signalled last; one of another format or size is not.
TEST_F(SharedTextureTest, UnregisteredTexturesAreSharedByTheRenderer) {
  const auto other = Texture(8, 6);
  EXPECT_FALSE(renderer.DrawImage(other.get(), 8, 6, {0, 0, 8, 8}, 1, 0));
  // The GPU path switched sharing on for the media device when it started.
  EXPECT_TRUE(GraphicsDevice::SharedTexturesEnabled());
  std::shared_ptr<GraphicsDevice> device = GraphicsDevice::Create(true, false, 0);
  ASSERT_TRUE(device);
  {
    GraphicsDeviceLock lock(*device);
    ASSERT_NE(device->EnsureSharedFence(), 0u);
    ASSERT_NE(device->SignalFence(), 0u);
  }
  EXPECT_FALSE(renderer.DrawImage(other.get(), 8, 4, {0, 0, 8, 8}, 1, 0));
  EXPECT_TRUE(renderer.DrawImage(other.get(), 8, 6, {0, 0, 8, 8}, 1, 1));
  EXPECT_EQ(renderer.SharedTextures(), 1u);
}

// The media device waits on the fence of the GPU path that started last, and on none once that
// path is gone.
TEST_F(SharedTextureTest, TheFenceForTheMediaDeviceFollowsTheGpuPath) {
  const gpu::soft::SharedHandle first = renderer.Painter()->FenceSharedHandle();
  EXPECT_EQ(GraphicsDevice::UiFenceHandle(), first);
  ASSERT_TRUE(renderer.Present(nullptr, nullptr));
  EXPECT_GE(GraphicsDevice::UiReleaseValue(), renderer.Painter()->LastSignalledFence());
  {
    GpuRenderer other;
    NativeSurface surface;
    ASSERT_TRUE(other.Initialize(surface, true));
    EXPECT_EQ(GraphicsDevice::UiFenceHandle(), other.Painter()->FenceSharedHandle());
    renderer.Initialize(surface, false);  // not ours any more: left alone
    EXPECT_EQ(GraphicsDevice::UiFenceHandle(), other.Painter()->FenceSharedHandle());
  }
  EXPECT_EQ(GraphicsDevice::UiFenceHandle(), 0u);
}

}  // namespace
}  // namespace crl::ui
