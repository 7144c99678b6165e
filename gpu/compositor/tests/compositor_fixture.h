#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "gpu/software/half.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {

namespace soft = crl::gpu::soft;

// A compositor on a fresh software device, with helpers that make layer pictures and read the
// composed output back.
class CompositorFixture : public ::testing::Test {
 public:
  using Bgra = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

 protected:
  void SetUp() override {
    device_ = crl::ui::GraphicsDevice::Create(true, true, 0);
    compositor_.SetGraphicsDevice(device_);
  }
  void TearDown() override { crl::ui::GraphicsDevice::SetSharedTexturesEnabled(false); }

  LayerTexture BgraPicture(std::int32_t width, std::int32_t height,
                           const std::function<Bgra(std::int32_t, std::int32_t)>& pixel) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        const Bgra p = pixel(x, y);
        std::copy(p.begin(), p.end(), bytes.begin() + (y * width + x) * 4);
      }
    }
    auto texture = device_->UploadBgraTexture(bytes.data(), width, height);
    EXPECT_NE(texture, nullptr);
    return LayerTexture(texture->texture.get(), texture);
  }

  LayerTexture FlatPicture(std::int32_t width, std::int32_t height, Bgra color) {
    return BgraPicture(width, height, [&](std::int32_t, std::int32_t) { return color; });
  }

  // A picture of any format filled from floats (stored through the plain row kernels), made
  // directly on the device.
  LayerTexture FloatPicture(std::int32_t width, std::int32_t height, soft::Format format,
                            const std::vector<soft::Float4>& pixels) {
    const std::size_t pitch = static_cast<std::size_t>(width) * soft::BytesPerTexel(format);
    std::vector<std::byte> bytes(pitch * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
      soft::StoreRowBaseline(format, pixels.data() + static_cast<std::size_t>(y) * width,
                             static_cast<std::uint32_t>(width), bytes.data() + pitch * y);
    }
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = format;
    desc.bindFlags = soft::kBindShaderResource;
    const soft::SubresourceData data{bytes.data(), pitch, 0};
    std::shared_ptr<soft::Resource> texture;
    EXPECT_EQ(device_->Device()->CreateTexture(desc, &data, &texture), soft::kOk);
    return LayerTexture(texture.get(), texture);
  }

  // A texture of another format, made directly on the device.
  LayerTexture Texture(std::int32_t width, std::int32_t height, soft::Format format) {
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = format;
    desc.bindFlags = soft::kBindShaderResource;
    std::shared_ptr<soft::Resource> texture;
    EXPECT_EQ(device_->Device()->CreateTexture(desc, nullptr, &texture), soft::kOk);
    return LayerTexture(texture.get(), texture);
  }

  // A layer that shows the picture one to one with its top-left corner at (x, y).
  static CompositeLayer PictureLayer(const LayerTexture& picture, float x = 0.0f, float y = 0.0f) {
    CompositeLayer layer;
    layer.source = picture;
    layer.sourceWidth = static_cast<std::int32_t>(picture.texture->Desc().width);
    layer.sourceHeight = static_cast<std::int32_t>(picture.texture->Desc().height);
    layer.premultiplied = true;
    layer.position = {x, y};
    return layer;
  }

  // A picture layer a quarter pixel off the grid: its picture cannot be read texel for texel,
  // so it goes through the decode pass (for tests that follow the passes).
  static CompositeLayer DecodedPictureLayer(const LayerTexture& picture) {
    return PictureLayer(picture, 0.25f, 0.0f);
  }

  static CompositeRequest Request(std::int32_t width, std::int32_t height) {
    CompositeRequest request;
    request.width = width;
    request.height = height;
    return request;
  }

  // The output's texels as floats (raw stored values, no decoding).
  std::vector<soft::Float4> Read(const CompositeResult& result) {
    soft::Resource& texture = *result.output.texture;
    EXPECT_TRUE(texture.WaitForPendingWrite(std::chrono::seconds(10)));
    const soft::TextureDesc& desc = texture.Desc();
    std::vector<soft::Float4> pixels(static_cast<std::size_t>(desc.width) * desc.height);
    for (std::uint32_t y = 0; y < desc.height; ++y) {
      soft::LoadRow(desc.format, texture.RowPointer(0, y), desc.width,
                    pixels.data() + y * desc.width);
    }
    return pixels;
  }

  std::vector<Bgra> ReadBgra(const CompositeResult& result) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(device_->ReadBackBgra(result.output.texture->shared_from_this(), result.width,
                                      result.height, bytes));
    std::vector<Bgra> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
    }
    return pixels;
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  VideoCompositor compositor_;
};

}  // namespace rhv::gfx
