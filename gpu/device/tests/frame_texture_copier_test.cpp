#include "gpu/device/frame_texture_copier.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::ui {
namespace {

class FrameTextureCopierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::Create(true, true, 0);
    ASSERT_NE(device_, nullptr);
    for (std::size_t i = 0; i < pixels_.size(); ++i)
      pixels_[i] = static_cast<std::uint8_t>(i * 29 + 3);
    source_ = device_->UploadBgraTexture(pixels_.data(), 4, 2);
    ASSERT_NE(source_, nullptr);
  }

  rhv::media::VideoFrame GpuFrame() const {
    rhv::media::VideoFrame frame;
    frame.time = 1000;
    frame.duration = 40;
    frame.width = 4;
    frame.height = 2;
    frame.onGpu = true;
    frame.layout = rhv::media::kLayoutBgra8;
    frame.texture = source_->texture;
    frame.keepAlive = source_->texture;
    return frame;
  }

  std::shared_ptr<GraphicsDevice> device_;
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(4 * 2 * 4);
  std::shared_ptr<GraphicsTexture> source_;
};

TEST_F(FrameTextureCopierTest, CopiesIntoATextureOfItsOwn) {
  GraphicsDeviceFrameCopier copier(device_);
  const std::shared_ptr<void> copy = copier.CopyTexture(source_->texture, 4, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), source_->texture.get());
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(
      device_->ReadBackBgra(std::static_pointer_cast<gpu::soft::Resource>(copy), 4, 2, back));
  EXPECT_EQ(back, pixels_);
}

TEST_F(FrameTextureCopierTest, RefusesWhatItCannotCopy) {
  GraphicsDeviceFrameCopier copier(device_);
  const std::uint8_t half[8] = {};
  const auto wide = device_->UploadTexture(half, 1, 1, PixelKind::RgbaHalf);
  ASSERT_NE(wide, nullptr);
  struct Case {
    const char* label;
    std::shared_ptr<void> source;
    std::int32_t width;
    std::int32_t height;
  };
  const Case cases[] = {
      {"no source", nullptr, 4, 2},
      {"another width", source_->texture, 3, 2},
      {"another height", source_->texture, 4, 1},
      {"no size", source_->texture, 0, 0},
      {"not 8-bit BGRA", wide->texture, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copier.CopyTexture(c.source, c.width, c.height), nullptr) << c.label;
  EXPECT_EQ(GraphicsDeviceFrameCopier(nullptr).CopyTexture(source_->texture, 4, 2), nullptr);
}

TEST_F(FrameTextureCopierTest, TheProgramFrameCacheKeepsOnlyItsCopy) {
  rhv::media::ProgramFrameCache cache;
  cache.SetBudget(1 << 20);
  GraphicsDeviceFrameCopier copier(device_);
  ASSERT_TRUE(cache.Insert(7, GpuFrame(), &copier));

  const std::optional<rhv::media::VideoFrame> hit = cache.Lookup(7, 1010);
  ASSERT_TRUE(hit);
  // Neither the picture nor what keeps it alive may be the caller's texture.
  EXPECT_NE(hit->texture.get(), source_->texture.get());
  EXPECT_NE(hit->keepAlive.get(), source_->texture.get());
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(device_->ReadBackBgra(std::static_pointer_cast<gpu::soft::Resource>(hit->texture), 4,
                                    2, back));
  EXPECT_EQ(back, pixels_);
  EXPECT_EQ(cache.Stats().gpuInserts, 1u);
  EXPECT_EQ(cache.Stats().uncopyable, 0u);
}

}  // namespace
}  // namespace crl::ui
