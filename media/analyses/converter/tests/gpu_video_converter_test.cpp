#include "media/analyses/converter/gpu_video_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "gpu/device/shared_texture_registry.h"
#include "media/analyses/converter/decoder_surface.h"

namespace rhv::media {
namespace {

namespace soft = crl::gpu::soft;
using crl::ui::GraphicsDevice;

struct Yuv {
  std::uint32_t y = 0;
  std::uint32_t cb = 0;
  std::uint32_t cr = 0;
};

class GpuVideoConverterTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = GraphicsDevice::Create(true, true, 0);
    ASSERT_NE(device_, nullptr);
    converter_.SetGraphicsDevice(device_);
  }
  void TearDown() override { GraphicsDevice::SetSharedTexturesEnabled(false); }

  // A decoded frame in slice `slice` of a fresh decoder surface, every sample of a plane alike.
  VideoFrame YuvFrame(std::int32_t width, std::int32_t height, std::int32_t bitDepth, Yuv value,
                      std::uint32_t slices = 1, std::int32_t slice = 0) {
    const bool tenBit = bitDepth > 8;
    std::shared_ptr<soft::Resource> surface =
        CreateDecoderSurface(*device_->Device(), width, height, slices, tenBit);
    EXPECT_NE(surface, nullptr);
    const soft::Subresource& sub = surface->Sub(0);
    std::vector<std::uint8_t> bytes(sub.rowPitch * sub.height);
    const std::uint32_t lumaRows = sub.height / 3 * 2;
    for (std::uint32_t row = 0; row < sub.height; ++row) {
      for (std::uint32_t x = 0; x < sub.width; ++x) {
        const std::uint32_t code = row < lumaRows ? value.y : (x % 2 == 0 ? value.cb : value.cr);
        std::uint8_t* at = bytes.data() + row * sub.rowPitch + x * (tenBit ? 2 : 1);
        if (tenBit) {
          const std::uint32_t word = code << 6;
          at[0] = static_cast<std::uint8_t>(word & 0xff);
          at[1] = static_cast<std::uint8_t>(word >> 8);
        } else {
          at[0] = static_cast<std::uint8_t>(code);
        }
      }
    }
    device_->Lock();
    for (std::uint32_t s = 0; s < slices; ++s) {
      device_->Context()->UpdateSubresource(surface, s, bytes.data(), sub.rowPitch, 0);
    }
    device_->Unlock();
    VideoFrame frame;
    frame.time = 1234;
    frame.duration = 56;
    frame.width = width;
    frame.height = height;
    frame.onGpu = true;
    frame.layout = kLayoutDecoderSurface;
    frame.texture = surface;
    frame.textureSlice = slice;
    frame.color.matrix = rhv::project::ColorMatrix::Bt709;
    frame.color.range = rhv::project::ColorRange::Limited;
    frame.color.transfer = rhv::project::ColorTransfer::Pq;
    frame.color.primaries = rhv::project::ColorPrimaries::Bt2020;
    frame.color.bitDepth = bitDepth;
    return frame;
  }

  static VideoFrame BgraFrame(std::int32_t width, std::int32_t height, std::int32_t pitch) {
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.layout = kLayoutBgra8;
    frame.rowPitch = pitch;
    frame.pixels = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < frame.pixels->size(); ++i) {
      (*frame.pixels)[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return frame;
  }

  // The first pixel's 4 bytes once the surface is written.
  static std::uint32_t FirstTexel(const VideoFrame& frame) {
    const auto texture = std::static_pointer_cast<soft::Resource>(frame.texture);
    EXPECT_TRUE(texture->WaitForPendingWrite(std::chrono::seconds(5)));
    std::uint32_t texel = 0;
    std::memcpy(&texel, texture->Data(0), 4);
    return texel;
  }

  std::shared_ptr<GraphicsDevice> device_;
  GpuVideoConverter converter_;
};

TEST_F(GpuVideoConverterTest, ConvertsPicturesToSurfacesOfTheirDepth) {
  struct Case {
    std::int32_t bitDepth;
    Yuv value;
    soft::Format format;
    std::uint32_t texel;
  };
  const Case cases[] = {
      // Limited-range white and black; BT.709 red as 8-bit codes round it (Y 63, Cb 102,
      // Cr 240: R 1.002, G 0.0023, B -0.0008).
      {8, {235, 128, 128}, soft::Format::B8G8R8A8Unorm, 0xffffffffu},
      {8, {16, 128, 128}, soft::Format::B8G8R8A8Unorm, 0xff000000u},
      {8, {63, 102, 240}, soft::Format::B8G8R8A8Unorm, 0xffff0100u},
      {10, {940, 512, 512}, soft::Format::R10G10B10A2Unorm, 0xffffffffu},
      {10, {64, 512, 512}, soft::Format::R10G10B10A2Unorm, 0xc0000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.bitDepth << " y " << c.value.y);
    const VideoFrame input = YuvFrame(64, 36, c.bitDepth, c.value);
    const std::optional<VideoFrame> out = converter_.Convert(input, true);
    ASSERT_TRUE(out) << converter_.LastError();
    EXPECT_EQ(converter_.LastError(), "");
    const auto texture = std::static_pointer_cast<soft::Resource>(out->texture);
    EXPECT_EQ(texture->Desc().format, c.format);
    EXPECT_EQ(out->color.bitDepth, c.bitDepth);
    EXPECT_EQ(out->color.matrix, rhv::project::ColorMatrix::Rgb);
    EXPECT_EQ(out->color.range, rhv::project::ColorRange::Full);
    EXPECT_EQ(out->color.transfer, rhv::project::ColorTransfer::Pq);
    EXPECT_EQ(out->color.primaries, rhv::project::ColorPrimaries::Bt2020);
    EXPECT_EQ(out->time, 1234);
    EXPECT_EQ(out->duration, 56);
    EXPECT_TRUE(out->onGpu);
    EXPECT_EQ(out->layout, kLayoutBgra8);
    EXPECT_EQ(out->width, 64);
    EXPECT_EQ(out->height, 36);
    EXPECT_EQ(FirstTexel(*out), c.texel);
  }
}

TEST_F(GpuVideoConverterTest, CapsTheOutputAtTheMaximumSize) {
  struct Case {
    std::int32_t width, height, maxWidth, maxHeight;
    std::int32_t outWidth, outHeight, displayWidth, displayHeight;
  };
  const Case cases[] = {
      {1920, 1080, 960, 540, 960, 540, 1920, 1080},
      {640, 360, 0, 200, 640, 360, 0, 0},      // a zero component is ignored
      {640, 360, 4000, 4000, 640, 360, 0, 0},  // a larger maximum leaves the picture's size
      {640, 360, 4000, 180, 640, 180, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " max " << c.maxWidth << "x"
                                    << c.maxHeight);
    const std::optional<VideoFrame> out =
        converter_.Convert(YuvFrame(c.width, c.height, 8, {126, 128, 128}), true, c.maxWidth,
                           c.maxHeight);
    ASSERT_TRUE(out) << converter_.LastError();
    EXPECT_EQ(out->width, c.outWidth);
    EXPECT_EQ(out->height, c.outHeight);
    EXPECT_EQ(out->displayWidth, c.displayWidth);
    EXPECT_EQ(out->displayHeight, c.displayHeight);
    // A flat grey ((126 - 16) / 219 of white) stays the same grey when averaged down.
    EXPECT_EQ(FirstTexel(*out), 0xff808080u);
  }
}

TEST_F(GpuVideoConverterTest, RefusesBadInputsAndFreesTheirSlots) {
  struct Case {
    const char* name;
    VideoFrame frame;
    const char* error;
  };
  VideoFrame noTexture = YuvFrame(32, 32, 8, {16, 128, 128});
  noTexture.texture.reset();
  VideoFrame bgraLayout = YuvFrame(32, 32, 8, {16, 128, 128});
  bgraLayout.layout = kLayoutBgra8;
  VideoFrame narrowPitch = BgraFrame(16, 8, 64);
  narrowPitch.rowPitch = 60;
  VideoFrame shortBuffer = BgraFrame(16, 8, 64);
  shortBuffer.pixels->resize(64 * 8 - 1);
  VideoFrame noPixels = BgraFrame(16, 8, 64);
  noPixels.pixels.reset();
  const Case cases[] = {
      {"slice beyond the array", YuvFrame(32, 32, 8, {16, 128, 128}, 2, 2),
       "The decoded GPU surface slice is invalid."},
      {"negative slice", YuvFrame(32, 32, 8, {16, 128, 128}, 2, -1),
       "The decoded GPU surface slice is invalid."},
      {"no texture", noTexture, "The decoded frame is not a GPU YUV surface."},
      {"not a decoder layout", bgraLayout, "The decoded frame is not a GPU YUV surface."},
      {"row pitch below width x 4", narrowPitch, "The decoded frame is not a GPU YUV surface."},
      {"buffer shorter than the rows", shortBuffer, "The decoded frame is not a GPU YUV surface."},
      {"no pixels", noPixels, "The decoded frame is not a GPU YUV surface."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(converter_.Convert(c.frame, true));
    EXPECT_EQ(converter_.LastError(), c.error);
    EXPECT_EQ(converter_.SlotsInUse(), 0u);
  }
}

TEST_F(GpuVideoConverterTest, DeviceFailuresLeaveTheirSentenceAndNoSlotInUse) {
  struct Case {
    soft::FaultKind fault;
    bool upload;
    const char* error;
  };
  const Case cases[] = {
      {soft::FaultKind::Texture, false, "The shared GPU could not allocate a presentation surface."},
      {soft::FaultKind::Texture, true, "The shared GPU could not allocate a presentation surface."},
      {soft::FaultKind::RenderTargetView, false,
       "The shared GPU could not bind a presentation surface."},
      {soft::FaultKind::ShaderResourceView, false,
       "The shared GPU could not bind a decoded surface."},
  };
  const VideoFrame yuv = YuvFrame(32, 32, 8, {16, 128, 128});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    GpuVideoConverter converter;
    converter.SetGraphicsDevice(device_);
    device_->Device()->Faults().FailNext(c.fault, soft::kOutOfMemory);
    EXPECT_FALSE(converter.Convert(c.upload ? BgraFrame(8, 8, 32) : yuv, false));
    EXPECT_EQ(converter.LastError(), c.error);
    EXPECT_EQ(converter.SlotsInUse(), 0u);
    device_->Device()->Faults().Clear();
    // The next conversion succeeds and clears the sentence.
    EXPECT_TRUE(converter.Convert(yuv, true));
    EXPECT_EQ(converter.LastError(), "");
  }
  GpuVideoConverter fresh;
  fresh.SetGraphicsDevice(device_);
  device_->Device()->Faults().FailNext(soft::FaultKind::Query, soft::kOutOfMemory);
  EXPECT_FALSE(fresh.Convert(yuv, false));
  EXPECT_EQ(fresh.LastError(), "The shared GPU could not create a completion fence.");
}

TEST_F(GpuVideoConverterTest, WithoutADeviceNothingConverts) {
  GpuVideoConverter converter;
  EXPECT_FALSE(converter.Convert(YuvFrame(32, 32, 8, {16, 128, 128}), true));
  EXPECT_EQ(converter.LastError(), "");
  EXPECT_FALSE(converter.Convert(BgraFrame(8, 8, 32), true));
  EXPECT_EQ(converter.LastError(), "The shared GPU could not prepare a software-frame upload.");
  const std::shared_ptr<GraphicsDevice> noVideo = GraphicsDevice::Create(true, false, 0);
  converter.SetGraphicsDevice(noVideo);
  EXPECT_FALSE(converter.Convert(BgraFrame(8, 8, 32), true));
  EXPECT_EQ(converter.LastError(), "The shared GPU has no video processing context.");
}

TEST_F(GpuVideoConverterTest, UploadsBgraRowsAtTheirPitch) {
  const VideoFrame input = BgraFrame(5, 3, 24);
  const std::optional<VideoFrame> out = converter_.Convert(input, true);
  ASSERT_TRUE(out) << converter_.LastError();
  EXPECT_EQ(out->width, 5);
  EXPECT_EQ(out->height, 3);
  EXPECT_EQ(out->color.bitDepth, 8);
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(device_->ReadBackBgra(std::static_pointer_cast<soft::Resource>(out->texture), 5, 3,
                                    read));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(0, std::memcmp(read.data() + row * 20, input.pixels->data() + row * 24, 20));
  }
}

TEST_F(GpuVideoConverterTest, LiveFramesKeepTheirSurfaces) {
  const VideoFrame input = YuvFrame(16, 16, 8, {16, 128, 128});
  std::vector<VideoFrame> live;
  for (int i = 0; i < 3; ++i) live.push_back(*converter_.Convert(input, false));
  const std::optional<VideoFrame> fourth = converter_.Convert(input, false);
  ASSERT_TRUE(fourth);
  EXPECT_EQ(converter_.SlotCount(), 4u);
  for (const VideoFrame& frame : live) EXPECT_NE(frame.texture, fourth->texture);
  const std::shared_ptr<void> released = live[1].texture;
  live.erase(live.begin() + 1);
  const std::optional<VideoFrame> next = converter_.Convert(input, false);
  ASSERT_TRUE(next);
  EXPECT_EQ(converter_.SlotCount(), 4u);
  EXPECT_EQ(next->texture, released);
  // A change of size makes new surfaces rather than reusing ones of the old size.
  live.clear();
  const std::optional<VideoFrame> smaller = converter_.Convert(input, false, 8, 8);
  ASSERT_TRUE(smaller);
  EXPECT_EQ(std::static_pointer_cast<soft::Resource>(smaller->texture)->Desc().width, 8u);
}

TEST_F(GpuVideoConverterTest, AFrameDroppedOnAnotherThreadFreesItsSurface) {
  const VideoFrame input = YuvFrame(16, 16, 8, {16, 128, 128});
  std::optional<VideoFrame> frame = converter_.Convert(input, false);
  ASSERT_TRUE(frame);
  std::thread holder([held = std::move(*frame)]() mutable { held = VideoFrame{}; });
  frame.reset();
  holder.join();
  EXPECT_EQ(converter_.SlotsInUse(), 0u);
  ASSERT_TRUE(converter_.Convert(input, false));
  EXPECT_EQ(converter_.SlotCount(), 1u);
}

TEST_F(GpuVideoConverterTest, AStalledDeviceTimesOutAndReturnsNoFrame) {
  converter_.SetCompletionWaitForTesting(std::chrono::milliseconds(50));
  const VideoFrame input = YuvFrame(16, 16, 8, {16, 128, 128});
  ASSERT_TRUE(std::static_pointer_cast<soft::Resource>(input.texture)
                  ->WaitForPendingWrite(std::chrono::seconds(5)));
  device_->Device()->GetExecutor()->Stall();
  EXPECT_FALSE(converter_.Convert(input, true));
  EXPECT_EQ(converter_.LastError(), "The shared GPU presentation fence timed out.");
  EXPECT_EQ(converter_.SlotsInUse(), 0u);
  // Without the wait flag the call returns at once, the surface written later.
  const std::optional<VideoFrame> queued = converter_.Convert(input, false);
  ASSERT_TRUE(queued);
  device_->Device()->GetExecutor()->Resume();
  EXPECT_EQ(FirstTexel(*queued), 0xff000000u);
}

TEST_F(GpuVideoConverterTest, SharedSurfacesAreRegisteredWithTheirFence) {
  GraphicsDevice::SetSharedTexturesEnabled(true);
  const std::optional<VideoFrame> yuv =
      converter_.Convert(YuvFrame(32, 16, 10, {64, 512, 512}), true);
  ASSERT_TRUE(yuv) << converter_.LastError();
  const crl::ui::SharedTextureInfo info = crl::ui::SharedTextureRegistry::Instance().Lookup(
      static_cast<const soft::Resource*>(yuv->texture.get()));
  EXPECT_NE(info.Handle(), 0u);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 16);
  EXPECT_FALSE(info.bgra);
  EXPECT_NE(info.fence, 0u);
  const std::optional<VideoFrame> upload = converter_.Convert(BgraFrame(4, 4, 16), true);
  ASSERT_TRUE(upload);
  EXPECT_TRUE(crl::ui::SharedTextureRegistry::Instance()
                  .Lookup(static_cast<const soft::Resource*>(upload->texture.get()))
                  .bgra);
}

}  // namespace
}  // namespace rhv::media
