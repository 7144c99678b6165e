// The composed bytes of a table of frames, held to values recorded from the compositor as it
// was before its passes were fused and vectorised, and produced alike by the plain row kernels
// and by those built for x86-64-v3.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/tests/compositor_fixture.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

constexpr std::int32_t kWidth = 61;  // not a whole number of 8-pixel blocks
constexpr std::int32_t kHeight = 19;

enum class Title {
  None,
  Band,         // opaque-ish boxes over transparency, as a caption is
  Translucent,  // some alpha everywhere
  Opaque,
};

using F = soft::Format;

struct Frame {
  const char* name;
  soft::Format videoFormat = soft::Format::B8G8R8A8Unorm;
  bool scaled = false;  // the video is smaller than the frame and scaled up to it
  Title title = Title::Band;
  float videoOpacity = 1.0f;
  float titleOpacity = 1.0f;
  std::uint32_t videoTransfer = 0;
  std::uint32_t videoPrimaries = 0;
  std::uint32_t outputTransfer = 0;
  std::uint32_t outputPrimaries = 0;
  std::int32_t depth = 8;
  float ditherSeed = 0.0f;
  bool lut = false;
  bool transparent = false;
  bool videoPremultiplied = true;
  float videoX = 0.0f;  // where the video's top-left corner sits
  std::uint64_t expected = 0;
};

// A repeatable byte for a place and a channel, covering every value.
std::uint8_t Noise(std::int32_t x, std::int32_t y, std::uint32_t channel) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(y) * 0x85EBCA77u ^ channel * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return static_cast<std::uint8_t>(h >> 7);
}

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

class OutputBytesTest : public CompositorFixture {
 protected:
  void TearDown() override {
    soft::UseX86V3RowKernels(soft::MachineHasX86V3());
    CompositorFixture::TearDown();
  }

  // Video: every byte value, mostly opaque, with some translucent and some empty pixels so that
  // the un-premultiplying paths are met too. Values above 1 in the float formats.
  LayerTexture Video(const Frame& frame, std::int32_t width, std::int32_t height) {
    std::vector<soft::Float4> pixels;
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t pick = Noise(x, y, 7);
        const float a = pick < 200   ? 1.0f
                        : pick < 240 ? static_cast<float>(Noise(x, y, 3)) / 255.0f
                                     : 0.0f;
        const float scale = frame.videoFormat == soft::Format::R16G16B16A16Float ? 1.3f : 1.0f;
        const auto channel = [&](std::uint32_t c) {
          const float v = static_cast<float>(Noise(x, y, c)) / 255.0f * scale;
          return frame.videoPremultiplied ? v * a : v;
        };
        pixels.push_back({channel(0), channel(1), channel(2), a});
      }
    }
    return FloatPicture(width, height, frame.videoFormat, pixels);
  }

  LayerTexture TitlePicture(Title title) {
    return BgraPicture(kWidth, kHeight, [&](std::int32_t x, std::int32_t y) -> Bgra {
      std::uint8_t a = 0;
      switch (title) {
        case Title::Band:
          a = y > kHeight / 2 && (x / 5) % 3 != 0 ? 220 : 0;
          break;
        case Title::Translucent:
          a = static_cast<std::uint8_t>(40 + Noise(x, y, 11) % 160);
          break;
        case Title::Opaque:
          a = 255;
          break;
        case Title::None:
          break;
      }
      const auto v = [&](std::uint32_t c) {
        return static_cast<std::uint8_t>(Noise(x, y, 20 + c) * a / 255);
      };
      return {v(0), v(1), v(2), a};
    });
  }

  std::vector<std::uint8_t> Compose(const Frame& frame) {
    const std::int32_t videoWidth = frame.scaled ? 41 : kWidth;
    const std::int32_t videoHeight = frame.scaled ? 13 : kHeight;
    CompositeRequest request = Request(kWidth, kHeight);
    request.outputDepth = frame.depth;
    request.outputTransfer = frame.outputTransfer;
    request.outputPrimaries = frame.outputPrimaries;
    request.ditherSeed = frame.ditherSeed;
    request.transparent = frame.transparent;
    CompositeLayer video = PictureLayer(Video(frame, videoWidth, videoHeight), frame.videoX);
    video.premultiplied = frame.videoPremultiplied;
    video.opacity = frame.videoOpacity;
    video.sourceTransfer = frame.videoTransfer;
    video.sourcePrimaries = frame.videoPrimaries;
    video.scale = {static_cast<float>(kWidth) / static_cast<float>(videoWidth),
                   static_cast<float>(kHeight) / static_cast<float>(videoHeight)};
    request.layers.push_back(std::move(video));
    if (frame.title != Title::None) {
      CompositeLayer title = PictureLayer(TitlePicture(frame.title));
      title.opacity = frame.titleOpacity;
      request.layers.push_back(std::move(title));
    }
    if (frame.lut) {
      auto table = std::make_shared<crl::color::CubeLut>();
      table->size = 5;
      for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
          for (int r = 0; r < 5; ++r)
            table->rows.push_back({r / 4.0f, g / 4.0f * 0.9f, b / 4.0f * b / 4.0f});
      request.outputLut = table;
      request.outputEffectBoundary = request.layers.size();
    }
    const CompositeResult result = compositor_.Compose(request, true);
    EXPECT_TRUE(result.ok) << compositor_.LastError();
    std::vector<std::uint8_t> bytes;
    if (!result.ok) return bytes;
    soft::Resource& texture = *result.output.texture;
    EXPECT_TRUE(texture.WaitForPendingWrite(std::chrono::seconds(10)));
    const std::size_t rowBytes =
        static_cast<std::size_t>(kWidth) * soft::BytesPerTexel(texture.Desc().format);
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(kHeight); ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(texture.RowPointer(0, y));
      bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
  }
};

const Frame kFrames[] = {
    {.name = "video under a caption band", .expected = 0xf46aca51ca2cab28ull},
    {.name = "title translucent everywhere",
     .title = Title::Translucent,
     .expected = 0x3daa4b3fc8689fa5ull},
    {.name = "opaque title", .title = Title::Opaque, .expected = 0xb47eb376661f5679ull},
    {.name = "video alone", .title = Title::None, .expected = 0x414bf9212a7213ecull},
    {.name = "title at opacity 0", .titleOpacity = 0.0f, .expected = 0x414bf9212a7213ecull},
    {.name = "video at half opacity", .videoOpacity = 0.5f, .expected = 0xfeebd06589ee782cull},
    {.name = "title at 60 percent",
     .title = Title::Translucent,
     .titleOpacity = 0.6f,
     .expected = 0xef952a0450cd4694ull},
    {.name = "dithered",
     .title = Title::Translucent,
     .ditherSeed = 0.37f,
     .expected = 0xd07f78dc2319cc1cull},
    {.name = "transparent frame",
     .videoOpacity = 0.7f,
     .ditherSeed = 0.37f,
     .transparent = true,
     .expected = 0x81661e0835f46574ull},
    {.name = "camera curve",
     .videoTransfer = 1,
     .outputTransfer = 1,
     .ditherSeed = 0.5f,
     .expected = 0x7f49d00eb3b3ae30ull},
    {.name = "PQ at 10 bits",
     .videoTransfer = 2,
     .outputTransfer = 2,
     .depth = 10,
     .expected = 0x43e9e3f78f29dea4ull},
    {.name = "HLG into sRGB", .videoTransfer = 4, .expected = 0x006308ad6871892eull},
    {.name = "gamma 2.2 wide primaries",
     .videoTransfer = 5,
     .videoPrimaries = 1,
     .outputPrimaries = 2,
     .ditherSeed = 0.25f,
     .expected = 0x78298c5e35f802e0ull},
    {.name = "linear", .videoTransfer = 3, .outputTransfer = 3, .expected = 0x0008535481e9da12ull},
    {.name = "10-bit output",
     .title = Title::Translucent,
     .depth = 10,
     .ditherSeed = 0.75f,
     .expected = 0xb3f8857c71390d6aull},
    {.name = "half-float output",
     .title = Title::Translucent,
     .depth = 16,
     .expected = 0xd80481df34d5207cull},
    {.name = "straight video",
     .title = Title::Translucent,
     .videoPremultiplied = false,
     .expected = 0x7237abcc7fe1a3ebull},
    {.name = "half-float video",
     .videoFormat = F::R16G16B16A16Float,
     .title = Title::Translucent,
     .expected = 0xd832942bd5ca4989ull},
    {.name = "half-float video at 16 bits",
     .videoFormat = F::R16G16B16A16Float,
     .depth = 16,
     .transparent = true,
     .expected = 0xd9a0846e5e1694dcull},
    {.name = "10-bit video",
     .videoFormat = F::R10G10B10A2Unorm,
     .depth = 10,
     .expected = 0x30d47b5a5a9d719cull},
    {.name = "video moved by whole pixels",
     .title = Title::Translucent,
     .videoX = 3.0f,
     .expected = 0x60c0d1c93f50d626ull},
    {.name = "video off the pixel grid", .videoX = 0.25f, .expected = 0x85eb6c36b2940040ull},
    {.name = "scaled video",
     .scaled = true,
     .title = Title::Translucent,
     .expected = 0x0a0d9d693d3dd213ull},
    {.name = "scaled video with a LUT",
     .scaled = true,
     .ditherSeed = 0.1f,
     .lut = true,
     .expected = 0xc697cd4a74d85d37ull},
    {.name = "scaled straight video",
     .scaled = true,
     .videoPremultiplied = false,
     .expected = 0x75e4d9b929ab6b15ull},
    {.name = "scaled camera-curve video",
     .scaled = true,
     .title = Title::Translucent,
     .videoTransfer = 1,
     .ditherSeed = 0.2f,
     .expected = 0xf12f503fc46f8c3eull},
    {.name = "LUT over the picture",
     .title = Title::Translucent,
     .lut = true,
     .expected = 0x17fa9f0af817918full},
};

TEST_F(OutputBytesTest, FramesKeepTheirBytesWithEitherRowKernels) {
  std::vector<bool> levels = {false};
  if (soft::MachineHasX86V3()) levels.push_back(true);
  for (const bool x86v3 : levels) {
    ASSERT_TRUE(soft::UseX86V3RowKernels(x86v3));
    for (const Frame& frame : kFrames) {
      const std::uint64_t hash = Fnv1a(Compose(frame));
      EXPECT_EQ(hash, frame.expected)
          << frame.name << (x86v3 ? " (x86-64-v3)" : " (plain)") << ": 0x" << std::hex << hash;
    }
  }
}

}  // namespace
}  // namespace rhv::gfx
