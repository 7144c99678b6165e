#include "gpu/software/texel_copy.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace crl::gpu::soft {
namespace {

// The texel copy under another name, which the pipeline shades and blends as floats.
void ShadeCopyAsFloats(const StageBindings& bindings, const Span& span, Float4* out) {
  TexelCopyKernel().shade(bindings, span, out);
}
const PixelKernel kCopyAsFloats{"texel copy as floats", ShadeCopyAsFloats};

// Random bytes: transparent, opaque, premultiplied and unpremultiplied texels of 8-bit formats,
// any bits of the others.
std::shared_ptr<Resource> RandomTexture(std::uint32_t width, std::uint32_t height, Format format,
                                        std::mt19937& random) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = kBindRenderTarget | kBindShaderResource;
  auto texture = Resource::MakeTexture(desc);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::uint32_t rowBytes = width * BytesPerTexel(format);
  for (std::uint32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<unsigned char*>(texture->RowPointer(0, y));
    for (std::uint32_t i = 0; i < rowBytes; ++i)
      row[i] = static_cast<unsigned char>(byte(random));
    if (BytesPerTexel(format) != 4 || format == Format::R10G10B10A2Unorm) continue;
    for (std::uint32_t x = 0; x < width; ++x) {
      unsigned char* p = row + x * 4;
      const int kind = byte(random) % 4;
      if (kind == 0) std::memset(p, 0, 4);
      if (kind == 1) p[3] = 255;
      if (kind == 2) {
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<unsigned char>(p[c] * p[3] / 255);
      }
    }
  }
  return texture;
}

std::vector<unsigned char> Bytes(const Resource& texture) {
  const TextureDesc& desc = texture.Desc();
  const std::uint32_t rowBytes = desc.width * BytesPerTexel(desc.format);
  std::vector<unsigned char> bytes;
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(texture.RowPointer(0, y));
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

// A layer copied texel for texel "over" a target, through the byte path where it applies, gives
// the bytes of shading the texels as floats and blending them: layers smaller and larger than
// the target, viewports that leave pixels out, and the formats and blends the byte path leaves
// to the float one.
TEST(TexelCopyTest, LayersBlendedInBytesGiveTheBytesOfTheFloatBlend) {
  struct Case {
    std::string name;
    Format layerFormat;
    Format targetFormat;
    std::uint32_t layerWidth;
    std::uint32_t layerHeight;
    Viewport viewport;
    bool over;
  };
  const Viewport whole{0, 0, 37, 6, 0, 1};
  const std::vector<Case> cases = {
      {"BGRA, same size", Format::B8G8R8A8Unorm, Format::B8G8R8A8Unorm, 37, 6, whole, true},
      {"RGBA, smaller layer", Format::R8G8B8A8Unorm, Format::R8G8B8A8Unorm, 20, 4, whole, true},
      {"BGRA, larger layer", Format::B8G8R8A8Unorm, Format::B8G8R8A8Unorm, 50, 9, whole, true},
      {"part of the target", Format::B8G8R8A8Unorm, Format::B8G8R8A8Unorm, 37, 6,
       Viewport{5, 1, 19, 3, 0, 1}, true},
      {"other channel order", Format::B8G8R8A8Unorm, Format::R8G8B8A8Unorm, 37, 6, whole, true},
      {"half-float target", Format::B8G8R8A8Unorm, Format::R16G16B16A16Float, 37, 6, whole, true},
      {"half-float layer", Format::R16G16B16A16Float, Format::B8G8R8A8Unorm, 37, 6, whole, true},
      {"no blend", Format::B8G8R8A8Unorm, Format::B8G8R8A8Unorm, 37, 6, whole, false},
  };
  std::mt19937 random(31);
  for (const Case& c : cases) {
    const auto layer = RandomTexture(c.layerWidth, c.layerHeight, c.layerFormat, random);
    // The same bytes below for either path.
    const std::mt19937 belowSeed = random;
    std::mt19937 seed = belowSeed;
    const auto below = RandomTexture(37, 6, c.targetFormat, seed);
    std::vector<unsigned char> results[2];
    for (int path = 0; path < 2; ++path) {
      seed = belowSeed;
      const auto target = RandomTexture(37, 6, c.targetFormat, seed);
      Pass pass;
      pass.vertexShader =
          std::make_shared<VertexShader>(VertexShader{&FullScreenTriangleKernel()});
      pass.pixelShader = std::make_shared<PixelShader>(
          PixelShader{path == 0 ? &TexelCopyKernel() : &kCopyAsFloats});
      pass.pixelStage.textures[0] = std::make_shared<ShaderResourceView>(
          ShaderResourceView{layer, c.layerFormat, 0, 1});
      pass.target = std::make_shared<RenderTargetView>(
          RenderTargetView{target, c.targetFormat, 0, 0});
      pass.viewport = c.viewport;
      if (c.over) pass.blend = PremultipliedOverBlend();
      pass.vertexCount = 3;
      ExecutePass(pass);
      results[path] = Bytes(*target);
    }
    EXPECT_EQ(results[0], results[1]) << c.name;
    EXPECT_NE(results[0], Bytes(*below)) << c.name;
  }
}

}  // namespace
}  // namespace crl::gpu::soft
