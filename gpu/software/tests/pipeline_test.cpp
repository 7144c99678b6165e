#include "gpu/software/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/device.h"

namespace crl::gpu::soft {
namespace {

// Writes (u, v, x, y) of every pixel.
void ShadeCoordinates(const StageBindings&, const Span& span, Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    out[x - span.x0] = {span.Varying(0, x), span.Varying(1, x), static_cast<float>(x),
                        static_cast<float>(span.y)};
  }
}
const PixelKernel kCoordinates{"coordinates", ShadeCoordinates};

void ShadeQuarter(const StageBindings&, const Span& span, Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x)
    out[x - span.x0] = {0.25f, 0.25f, 0.25f, 0.25f};
}
const PixelKernel kQuarter{"quarter", ShadeQuarter};

struct QuadCorners {
  float xy[4][2];  // clip space, strip order
};

VertexOutput QuadVertex(const VertexInput& input, std::uint32_t vertexId, std::uint32_t) {
  const QuadCorners* corners = input.bindings->Block<QuadCorners>(0);
  VertexOutput out;
  out.x = corners->xy[vertexId][0];
  out.y = corners->xy[vertexId][1];
  return out;
}
const VertexKernel kQuadVertex{"quad", false, 0, QuadVertex};

std::shared_ptr<Resource> MakeTarget(std::uint32_t width, std::uint32_t height, Format format) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = kBindRenderTarget | kBindShaderResource;
  return Resource::MakeTexture(desc);
}

Pass FullScreenPass(const std::shared_ptr<Resource>& target, const PixelKernel& kernel) {
  Pass pass;
  pass.vertexShader = std::make_shared<VertexShader>(VertexShader{&FullScreenTriangleKernel()});
  pass.pixelShader = std::make_shared<PixelShader>(PixelShader{&kernel});
  pass.target =
      std::make_shared<RenderTargetView>(RenderTargetView{target, target->Desc().format, 0, 0});
  pass.viewport = {
      0, 0, static_cast<float>(target->Desc().width), static_cast<float>(target->Desc().height),
      0, 1};
  pass.vertexCount = 3;
  return pass;
}

Float4 Texel(const std::shared_ptr<Resource>& texture, std::uint32_t x, std::uint32_t y) {
  Float4 f;
  LoadRow(texture->Desc().format,
          texture->RowPointer(0, y) + x * BytesPerTexel(texture->Desc().format), 1, &f);
  return f;
}

// A shader-readable texture with a mip chain, each texel stored from texel(x, y, mip).
std::shared_ptr<Resource> MipTexture(
    Format format, std::uint32_t width, std::uint32_t height, std::uint32_t mips,
    const std::function<Float4(std::uint32_t, std::uint32_t, std::uint32_t)>& texel) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.mipLevels = mips;
  desc.format = format;
  desc.bindFlags = kBindShaderResource;
  auto texture = Resource::MakeTexture(desc);
  for (std::uint32_t mip = 0; mip < mips; ++mip) {
    const Subresource& sub = texture->Sub(mip);
    for (std::uint32_t y = 0; y < sub.height; ++y) {
      std::vector<Float4> row(sub.width);
      for (std::uint32_t x = 0; x < sub.width; ++x)
        row[x] = texel(x, y, mip);
      StoreRow(format, row.data(), sub.width, texture->RowPointer(mip, y));
    }
  }
  return texture;
}

TEST(PipelineTest, FullScreenPassesShadeEveryPixelCentreOnOddSizes) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 1079}, {1921, 1}};
  for (const auto& [width, height] : sizes) {
    auto target = MakeTarget(width, height, Format::R32G32B32A32Float);
    ExecutePass(FullScreenPass(target, kCoordinates));
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const Float4 p = Texel(target, x, y);
        ASSERT_EQ(p.b, static_cast<float>(x));
        ASSERT_EQ(p.a, static_cast<float>(y));
        ASSERT_NEAR(p.r, (x + 0.5) / width, 1e-5) << width << "x" << height;
        ASSERT_NEAR(p.g, (y + 0.5) / height, 1e-5) << width << "x" << height;
      }
    }
  }
}

TEST(PipelineTest, ViewportAndScissorLimitThePixelsDrawn) {
  auto target = MakeTarget(8, 6, Format::R32G32B32A32Float);
  Pass pass = FullScreenPass(target, kQuarter);
  pass.viewport = {2, 1, 4, 4, 0, 1};
  pass.scissor = Rect{0, 0, 5, 6};
  ExecutePass(pass);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 5;
      EXPECT_EQ(Texel(target, x, y).r, inside ? 0.25f : 0.0f) << x << "," << y;
    }
  }
}

TEST(PipelineTest, TrianglesSharingAnEdgeDrawEachPixelOnce) {
  auto target = MakeTarget(37, 29, Format::R32G32B32A32Float);
  Pass pass = FullScreenPass(target, kQuarter);
  pass.vertexShader = std::make_shared<VertexShader>(VertexShader{&kQuadVertex});
  pass.topology = Topology::TriangleStrip;
  pass.vertexCount = 4;
  // A rotated quad whose diagonal passes through pixel centres and corners.
  const QuadCorners corners{{{-0.9f, 0.1f}, {0.1f, 0.9f}, {-0.1f, -0.9f}, {0.9f, -0.1f}}};
  auto block = std::make_shared<std::vector<std::byte>>(sizeof corners);
  std::memcpy(block->data(), &corners, sizeof corners);
  pass.vertexStage.constants[0] = block;
  pass.blend.enable = true;
  pass.blend.source = BlendFactor::One;
  pass.blend.destination = BlendFactor::One;
  pass.blend.sourceAlpha = BlendFactor::One;
  pass.blend.destinationAlpha = BlendFactor::One;
  ExecutePass(pass);
  // The quad's outline in pixels, in order around it (the strip's 0, 1, 3, 2).
  double px[4];
  double py[4];
  const int order[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    px[i] = (corners.xy[order[i]][0] * 0.5 + 0.5) * 37;
    py[i] = (0.5 - corners.xy[order[i]][1] * 0.5) * 29;
  }
  // Which side of each edge the inside is: that of the quad's centre.
  const double cx = (px[0] + px[1] + px[2] + px[3]) / 4;
  const double cy = (py[0] + py[1] + py[2] + py[3]) / 4;
  const double inward =
      (px[1] - px[0]) * (cy - py[0]) - (py[1] - py[0]) * (cx - px[0]) > 0 ? 1 : -1;
  int inside = 0;
  for (std::uint32_t y = 0; y < 29; ++y) {
    for (std::uint32_t x = 0; x < 37; ++x) {
      const float value = Texel(target, x, y).r;
      ASSERT_TRUE(value == 0.0f || value == 0.25f) << "pixel " << x << "," << y << " drawn twice";
      double nearest = 1e9;
      bool outside = false;
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double ex = px[j] - px[i];
        const double ey = py[j] - py[i];
        const double side =
            inward * (ex * (y + 0.5 - py[i]) - ey * (x + 0.5 - px[i])) / std::hypot(ex, ey);
        nearest = std::min(nearest, std::abs(side));
        if (side < 0) outside = true;
      }
      if (nearest < 1e-4) continue;  // on an edge: either answer is right
      EXPECT_EQ(value, outside ? 0.0f : 0.25f) << "pixel " << x << "," << y;
      inside += outside ? 0 : 1;
    }
  }
  EXPECT_GT(inside, 100);
}

TEST(PipelineTest, PremultipliedOverBlendingMatchesTheFormula) {
  auto target = MakeTarget(3, 2, Format::R32G32B32A32Float);
  ClearTarget(RenderTargetView{target, target->Desc().format, 0, 0},
              Float4{0.5f, 0.1f, 0.0f, 1.0f});
  Pass pass = FullScreenPass(target, kQuarter);
  pass.blend.enable = true;
  pass.blend.source = BlendFactor::One;
  pass.blend.destination = BlendFactor::InverseSourceAlpha;
  pass.blend.sourceAlpha = BlendFactor::One;
  pass.blend.destinationAlpha = BlendFactor::InverseSourceAlpha;
  ExecutePass(pass);
  const Float4 p = Texel(target, 2, 1);
  EXPECT_EQ(p.r, 0.25f + 0.5f * 0.75f);
  EXPECT_EQ(p.g, 0.25f + 0.1f * 0.75f);
  EXPECT_EQ(p.a, 1.0f);
}

// Writes 0x7F into the texels of 8-bit BGRA rows; refuses any other format.
bool ShadeQuarterInto(const StageBindings&, const Span& span, Format format, void* texels) {
  if (format != Format::B8G8R8A8Unorm) return false;
  std::memset(texels, 0x7F, static_cast<std::size_t>(span.x1 - span.x0) * 4);
  return true;
}
const PixelKernel kQuarterInto{"quarter into texels", ShadeQuarter, 0, ShadeQuarterInto};

// A kernel that writes texels itself does so for the rows of passes drawn without blending into
// a format it takes; blended passes and other formats get its floats, stored by the pass.
TEST(PipelineTest, KernelsWriteTexelsThemselvesOnlyWithoutBlendingAndWhereTheyCan) {
  struct Case {
    const char* name;
    Format format;
    bool blend;
    std::uint8_t expected;  // of the first byte: 0x7F written by the kernel, 64 stored from 0.25
  };
  const Case cases[] = {
      {"no blend", Format::B8G8R8A8Unorm, false, 0x7F},
      {"blend", Format::B8G8R8A8Unorm, true, 64},
      {"other format", Format::R8G8B8A8Unorm, false, 64},
  };
  for (const Case& c : cases) {
    auto target = MakeTarget(13, 3, c.format);
    Pass pass = FullScreenPass(target, kQuarterInto);
    if (c.blend) pass.blend = PremultipliedOverBlend();
    ExecutePass(pass);
    for (std::uint32_t y = 0; y < 3; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(target->RowPointer(0, y));
      EXPECT_EQ(row[0], c.expected) << c.name;
      EXPECT_EQ(row[12 * 4 + 3], c.expected) << c.name;
    }
  }
}

TEST(PipelineTest, SamplingFollowsFilterAndAddressMode) {
  // A 4 x 1 ramp: 0, 1, 2, 3 in red.
  TextureDesc desc;
  desc.width = 4;
  desc.height = 1;
  desc.format = Format::R32G32B32A32Float;
  desc.bindFlags = kBindShaderResource;
  auto texture = Resource::MakeTexture(desc);
  const Float4 ramp[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
  std::memcpy(texture->Data(0), ramp, sizeof ramp);
  ShaderResourceView view{texture, desc.format, 0, 1};
  struct Case {
    std::string name;
    Filter filter;
    AddressMode mode;
    float u;
    float red;
  };
  const Case cases[] = {
      {"linear between texels 1 and 2", Filter::Linear, AddressMode::Clamp, 0.5f, 1.5f},
      {"linear at a centre", Filter::Linear, AddressMode::Clamp, 0.375f, 1.0f},
      {"point", Filter::Point, AddressMode::Clamp, 0.49f, 1.0f},
      {"clamp past the end", Filter::Linear, AddressMode::Clamp, 1.5f, 3.0f},
      {"wrap past the end", Filter::Point, AddressMode::Wrap, 1.125f, 0.0f},
      {"wrap across the seam", Filter::Linear, AddressMode::Wrap, 0.0f, 1.5f},
      {"mirror past the end", Filter::Point, AddressMode::Mirror, 1.125f, 3.0f},
      {"mirror further", Filter::Point, AddressMode::Mirror, 1.375f, 2.0f},
      {"border", Filter::Point, AddressMode::Border, -0.5f, 9.0f},
  };
  for (const Case& c : cases) {
    SamplerState sampler;
    sampler.desc.minMag = c.filter;
    sampler.desc.addressU = c.mode;
    sampler.desc.addressV = c.mode;
    sampler.desc.borderColor = {9, 9, 9, 9};
    EXPECT_EQ(Sample(view, &sampler, c.u, 0.5f).r, c.red) << c.name;
  }
  EXPECT_EQ(LoadTexel(view, 4, 0).a, 0.0f) << "outside reads transparent black";
}

TEST(PipelineTest, LinearSamplesEqualTheFourTapBlendOnAndOffTexelCentres) {
  // Reads at texel centres take a shortcut for unorm formats; every format must still give the
  // bits of the four-tap blend, including float texels of negative zero and infinity.
  const Format formats[] = {Format::B8G8R8A8Unorm,     Format::R8G8B8A8UnormSrgb,
                            Format::R16G16B16A16Unorm, Format::R10G10B10A2Unorm,
                            Format::R8Unorm,           Format::R16G16B16A16Float,
                            Format::R32G32B32A32Float};
  constexpr std::uint32_t kWidth = 5;
  constexpr std::uint32_t kHeight = 3;
  for (const Format format : formats) {
    TextureDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.format = format;
    desc.bindFlags = kBindShaderResource;
    auto texture = Resource::MakeTexture(desc);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      std::vector<Float4> row(kWidth);
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const float v = static_cast<float>((x * 7 + y * 13) % 11) / 10.0f;
        row[x] = {v, 1.0f - v, v * 0.5f, 0.25f + v * 0.5f};
      }
      row[1].r = -0.0f;
      row[2].g = std::numeric_limits<float>::infinity();
      StoreRow(format, row.data(), kWidth, texture->RowPointer(0, y));
    }
    ShaderResourceView view{texture, format, 0, 1};
    const auto texel = [&](std::int32_t x, std::int32_t y) {
      return LoadTexel(view, std::clamp<std::int32_t>(x, 0, kWidth - 1),
                       std::clamp<std::int32_t>(y, 0, kHeight - 1));
    };
    const auto lerp = [](const Float4& a, const Float4& b, float t) {
      return Float4{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                    a.a + (b.a - a.a) * t};
    };
    for (const float offset : {0.0f, 0.25f, 0.5f}) {
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          const float u = (static_cast<float>(x) + 0.5f + offset) / kWidth;
          const float v = (static_cast<float>(y) + 0.5f) / kHeight;
          const float px = u * kWidth - 0.5f;
          const float py = v * kHeight - 0.5f;
          const auto x0 = static_cast<std::int32_t>(std::floor(px));
          const auto y0 = static_cast<std::int32_t>(std::floor(py));
          const float tx = px - std::floor(px);
          const float ty = py - std::floor(py);
          const Float4 expected = lerp(lerp(texel(x0, y0), texel(x0 + 1, y0), tx),
                                       lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx), ty);
          const Float4 sampled = Sample(view, nullptr, u, v);
          EXPECT_EQ(std::memcmp(&sampled, &expected, sizeof sampled), 0)
              << static_cast<int>(format) << " at " << x << "," << y << " + " << offset;
        }
      }
    }
  }
}

// Texel reads of 8-bit formats are each byte divided by 255, for every byte value.
TEST(PipelineTest, EightBitTexelsReadAsTheByteOver255) {
  for (const Format format : {Format::B8G8R8A8Unorm, Format::R8G8B8A8Unorm, Format::R8Unorm}) {
    TextureDesc desc;
    desc.width = 256;
    desc.height = 1;
    desc.format = format;
    desc.bindFlags = kBindShaderResource;
    auto texture = Resource::MakeTexture(desc);
    const std::uint32_t texel = BytesPerTexel(format);
    for (std::uint32_t x = 0; x < 256; ++x)
      std::memset(texture->RowPointer(0, 0) + x * texel, static_cast<int>(x), texel);
    const ShaderResourceView view{texture, format, 0, 1};
    for (std::int32_t x = 0; x < 256; ++x) {
      const float expected = static_cast<float>(x) / 255.0f;
      const Float4 read = LoadTexel(view, x, 0);
      EXPECT_EQ(std::memcmp(&read.r, &expected, sizeof expected), 0)
          << static_cast<int>(format) << " byte " << x;
      if (texel == 4) {
        EXPECT_EQ(std::memcmp(&read.a, &expected, sizeof expected), 0)
            << static_cast<int>(format) << " byte " << x;
      }
    }
  }
}

// Row reads must give each texel's bits as LoadTexel does, with transparent black outside the
// picture, for the formats read as whole rows and those read texel by texel, on every mip.
TEST(PipelineTest, TexelRowsEqualTexelReads) {
  const Format formats[] = {Format::R16G16B16A16Float, Format::R32G32B32A32Float,
                            Format::B8G8R8A8Unorm, Format::R8G8B8A8UnormSrgb};
  for (const Format format : formats) {
    const auto texture =
        MipTexture(format, 13, 3, 2, [](std::uint32_t x, std::uint32_t y, std::uint32_t mip) {
          const float v = static_cast<float>((x * 5 + y * 3 + mip) % 7) / 6.0f;
          return Float4{v, -0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f - v};
        });
    const ShaderResourceView view{texture, format, 0, 2};
    struct Range {
      std::int32_t x0, x1, y;
      std::uint32_t mip;
    };
    for (const Range range :
         {Range{0, 13, 1, 0}, Range{-3, 16, 2, 0}, Range{-5, -1, 0, 0}, Range{13, 15, 0, 0},
          Range{2, 9, 3, 0}, Range{-1, 8, 1, 1}, Range{0, 4, 0, 2}, Range{4, 4, 0, 0}}) {
      const std::size_t count = static_cast<std::size_t>(std::max(range.x1 - range.x0, 0));
      std::vector<Float4> row(count, Float4{9, 9, 9, 9});
      LoadTexelRow(view, range.x0, range.x1, range.y, row.data(), range.mip);
      for (std::int32_t x = range.x0; x < range.x1; ++x) {
        const Float4 expected = LoadTexel(view, x, range.y, range.mip);
        EXPECT_EQ(
            std::memcmp(&row[static_cast<std::size_t>(x - range.x0)], &expected, sizeof expected),
            0)
            << static_cast<int>(format) << " x " << x << " y " << range.y << " mip " << range.mip;
      }
    }
  }
}

// Rows of samples must give Sample's bits for every coordinate: on and off texel centres, far
// outside, not finite, with each sampler and level of detail.
TEST(PipelineTest, SampleRowsEqualSingleSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> us;
  std::vector<float> vs;
  for (int i = 0; i < 40; ++i) {
    us.push_back((static_cast<float>(i % 9) + 0.5f + 0.25f * static_cast<float>(i % 3)) / 9.0f);
    vs.push_back((static_cast<float>(i % 5) + 0.5f) / 5.0f);
  }
  us.insert(us.end(), {-3.0f, 4.5f, nan, 0.5f, 1e30f});
  vs.insert(vs.end(), {0.5f, -2.0f, 0.5f, nan, 0.5f});
  SamplerState point;
  point.desc.minMag = Filter::Point;
  SamplerState wrap;
  wrap.desc.addressU = AddressMode::Wrap;
  wrap.desc.addressV = AddressMode::Mirror;
  SamplerState border;
  border.desc.addressU = AddressMode::Border;
  border.desc.addressV = AddressMode::Border;
  border.desc.borderColor = {0.25f, 0.5f, 0.75f, 1.0f};
  for (const Format format : {Format::R16G16B16A16Float, Format::B8G8R8A8Unorm}) {
    const auto texture =
        MipTexture(format, 9, 5, 3, [](std::uint32_t x, std::uint32_t y, std::uint32_t mip) {
          const float v = static_cast<float>((x * 3 + y * 7 + mip) % 8) / 7.0f;
          Float4 texel{v, 1.0f - v, x == 2 ? -0.0f : v * 0.5f, 0.5f + v * 0.5f};
          if (mip == 0 && y == 3 && x == 4) texel.g = std::numeric_limits<float>::infinity();
          if (mip == 0 && y == 1 && x == 6) texel.b = std::numeric_limits<float>::quiet_NaN();
          return texel;
        });
    const ShaderResourceView view{texture, format, 0, 3};
    for (const SamplerState* sampler :
         {static_cast<const SamplerState*>(nullptr), static_cast<const SamplerState*>(&point),
          static_cast<const SamplerState*>(&wrap), static_cast<const SamplerState*>(&border)}) {
      // Rows are read eight at a time on x86-64-v3 machines, one at a time elsewhere.
      for (const bool x86v3 : {false, MachineHasX86V3()}) {
        ASSERT_TRUE(UseX86V3RowKernels(x86v3));
        for (const float lod : {0.0f, 1.0f, 1.3f}) {
          std::vector<Float4> row(us.size());
          SampleRow(view, sampler, us.data(), vs.data(), static_cast<std::uint32_t>(us.size()), lod,
                    row.data());
          for (std::size_t i = 0; i < us.size(); ++i) {
            const Float4 expected = Sample(view, sampler, us[i], vs[i], lod);
            EXPECT_EQ(std::memcmp(&row[i], &expected, sizeof expected), 0)
                << static_cast<int>(format) << " lod " << lod << " at " << us[i] << "," << vs[i]
                << (x86v3 ? " (x86-64-v3)" : "");
          }
        }
      }
    }
  }
}

// Rows read across a picture at about its own size, as a pass reads the picture below it:
// each read's left column is its pixel's or the one before, which eight reads at a time take
// from runs of texels instead of gathering them; the bits are those of single reads, on rows
// that end mid-block and at the picture's right edge too.
TEST(PipelineTest, SampleRowsAcrossAPictureOfTheirOwnSizeEqualSingleSamples) {
  constexpr std::uint32_t kWidth = 61;
  constexpr std::uint32_t kHeight = 7;
  for (const Format format : {Format::R16G16B16A16Float, Format::B8G8R8A8Unorm}) {
    const auto texture =
        MipTexture(format, kWidth, kHeight, 1, [](std::uint32_t x, std::uint32_t y, std::uint32_t) {
          const float v = static_cast<float>((x * 5 + y * 11) % 13) / 12.0f;
          return Float4{v, 1.0f - v, v * v, 0.25f + 0.75f * v};
        });
    const ShaderResourceView view{texture, format, 0, 1};
    // Texel centres as a pass over the picture computes them, and slightly off them either way.
    for (const float stretch : {1.0f, 1.00003f, 0.99997f}) {
      const float du = 1.0f / static_cast<float>(kWidth) * stretch;
      std::vector<float> us;
      std::vector<float> vs;
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(kHeight) * stretch;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
          us.push_back(0.5f * du + du * static_cast<float>(x));
          vs.push_back(v);
        }
      }
      for (const bool x86v3 : {false, MachineHasX86V3()}) {
        ASSERT_TRUE(UseX86V3RowKernels(x86v3));
        for (std::uint32_t y = 0; y < kHeight; ++y) {
          const std::size_t at = static_cast<std::size_t>(y) * kWidth;
          std::vector<Float4> row(kWidth);
          SampleRow(view, nullptr, us.data() + at, vs.data() + at, kWidth, 0.0f, row.data());
          for (std::uint32_t x = 0; x < kWidth; ++x) {
            const Float4 expected = Sample(view, nullptr, us[at + x], vs[at + x]);
            EXPECT_EQ(std::memcmp(&row[x], &expected, sizeof expected), 0)
                << static_cast<int>(format) << " stretch " << stretch << " at " << x << "," << y
                << (x86v3 ? " (x86-64-v3)" : "");
          }
        }
      }
    }
  }
  UseX86V3RowKernels(MachineHasX86V3());
}

// A table of four floats a texel, as 3D LUTs are held.
std::shared_ptr<Resource> FloatTable3D(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t depth) {
  TextureDesc desc;
  desc.dimension = Dimension::Texture3D;
  desc.width = width;
  desc.height = height;
  desc.depth = depth;
  desc.format = Format::R32G32B32A32Float;
  desc.bindFlags = kBindShaderResource;
  return Resource::MakeTexture(desc);
}

TEST(PipelineTest, ThreeDimensionalSamplesInterpolateTrilinearly) {
  auto texture = FloatTable3D(2, 2, 2);
  Float4 texels[8];
  for (int i = 0; i < 8; ++i) {
    texels[i] = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                 static_cast<float>((i >> 2) & 1), 1.0f};
  }
  std::memcpy(texture->Data(0), texels, sizeof texels);
  ShaderResourceView view{texture, texture->Desc().format, 0, 1};
  const Float4 middle = Sample3D(view, nullptr, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(middle.r, 0.5f);
  EXPECT_EQ(middle.g, 0.5f);
  EXPECT_EQ(middle.b, 0.5f);
  const Float4 corner = Sample3D(view, nullptr, 0.75f, 0.25f, 0.75f);
  EXPECT_EQ(corner.r, 1.0f);
  EXPECT_EQ(corner.g, 0.0f);
  EXPECT_EQ(corner.b, 1.0f);
}

// Kernels of chains of passes over float pictures of one size: a picture made from the pixel's
// place, a three-row vertical blur of slot 0, the sum of slots 0 and 1, and slot 0 upside down.
void ShadePattern(const StageBindings&, const Span& span, Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    const auto v = static_cast<float>((x * 7 + span.y * 13) % 17);
    out[x - span.x0] = {v, v * 0.5f, static_cast<float>(span.y), 1.0f};
  }
}
void ShadeRowBlur(const StageBindings& bindings, const Span& span, Float4* out) {
  const ShaderResourceView& in = *bindings.Texture(0);
  const auto last = static_cast<std::int32_t>(ViewHeight(in)) - 1;
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    Float4 sum;
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
      const Float4 t = LoadTexel(in, x, std::clamp(span.y + dy, 0, last));
      sum = {sum.r + t.r, sum.g + t.g, sum.b + t.b, sum.a + t.a};
    }
    out[x - span.x0] = sum;
  }
}
void ShadeSum(const StageBindings& bindings, const Span& span, Float4* out) {
  for (std::int32_t x = span.x0; x < span.x1; ++x) {
    const Float4 a = LoadTexel(*bindings.Texture(0), x, span.y);
    const Float4 b = LoadTexel(*bindings.Texture(1), x, span.y);
    out[x - span.x0] = {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
  }
}
void ShadeFlip(const StageBindings& bindings, const Span& span, Float4* out) {
  const ShaderResourceView& in = *bindings.Texture(0);
  const auto y = static_cast<std::int32_t>(ViewHeight(in)) - 1 - span.y;
  for (std::int32_t x = span.x0; x < span.x1; ++x)
    out[x - span.x0] = LoadTexel(in, x, y);
}
const PixelKernel kPattern{"pattern", ShadePattern};
const PixelKernel kRowBlur{"row blur", ShadeRowBlur, 1u << 0};
const PixelKernel kSum{"sum", ShadeSum, 1u << 0 | 1u << 1};
const PixelKernel kFlip{"flip", ShadeFlip};

// Chains of passes run together leave the bytes of each pass run in turn: where later passes
// read near their own rows what earlier ones wrote (and so run band by band on the pool's
// threads), and where a read from far away, a second write to a target, or a pass the blend
// makes read its target keeps them apart.
TEST(PipelineTest, PassesRunTogetherLeaveTheBytesOfPassesRunInTurn) {
  struct Step {
    const PixelKernel* kernel;
    int target;
    std::vector<int> sources;
    bool blendOver = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"near reads",
       {{&kPattern, 0, {}}, {&kRowBlur, 1, {0}}, {&kSum, 2, {0, 1}}, {&kRowBlur, 3, {2}}}},
      {"a far read", {{&kPattern, 0, {}}, {&kFlip, 1, {0}}, {&kRowBlur, 2, {1}}}},
      {"a target written twice",
       {{&kPattern, 0, {}}, {&kQuarter, 0, {}, true}, {&kRowBlur, 1, {0}}}},
      {"a near read of a later target", {{&kRowBlur, 1, {0}}, {&kPattern, 0, {}}}},
  };
  constexpr std::uint32_t kWidth = 23;
  // Tall enough for strips drawn apart and the rows at their edges drawn after.
  constexpr std::uint32_t kHeight = 301;
  for (const Case& c : cases) {
    std::vector<std::shared_ptr<Resource>> together;
    std::vector<std::shared_ptr<Resource>> inTurn;
    for (int i = 0; i < 4; ++i) {
      together.push_back(MakeTarget(kWidth, kHeight, Format::R32G32B32A32Float));
      inTurn.push_back(MakeTarget(kWidth, kHeight, Format::R32G32B32A32Float));
    }
    const auto passesOver = [&](const std::vector<std::shared_ptr<Resource>>& textures) {
      std::vector<Pass> passes;
      for (const Step& step : c.steps) {
        Pass pass = FullScreenPass(textures[static_cast<std::size_t>(step.target)], *step.kernel);
        for (std::size_t slot = 0; slot < step.sources.size(); ++slot) {
          const auto& source = textures[static_cast<std::size_t>(step.sources[slot])];
          pass.pixelStage.textures[slot] = std::make_shared<ShaderResourceView>(
              ShaderResourceView{source, source->Desc().format, 0, 1});
        }
        if (step.blendOver) pass.blend = PremultipliedOverBlend();
        passes.push_back(pass);
      }
      return passes;
    };
    const std::vector<Pass> first = passesOver(together);
    std::vector<const Pass*> run;
    for (const Pass& pass : first)
      run.push_back(&pass);
    ExecutePasses(run);
    for (const Pass& pass : passesOver(inTurn))
      ExecutePass(pass);
    for (std::size_t i = 0; i < together.size(); ++i) {
      const std::size_t bytes = together[i]->Sub(0).rowPitch * kHeight;
      EXPECT_EQ(std::memcmp(together[i]->Data(0), inTurn[i]->Data(0), bytes), 0)
          << c.name << ", texture " << i;
    }
  }
}

// Rows of 3D reads (eight at a time on x86-64-v3 machines) give the bits of single reads:
// between entries, on their centres, at and past the edges, and at coordinates that are not
// finite.
TEST(PipelineTest, ThreeDimensionalSampleRowsEqualSingleSamples) {
  auto texture = FloatTable3D(5, 4, 3);
  const TextureDesc& desc = texture->Desc();
  std::vector<Float4> texels(desc.width * desc.height * desc.depth);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const float v = static_cast<float>((i * 7) % 11) / 10.0f;
    texels[i] = {v, 1.0f - v * v, i % 4 == 0 ? -0.0f : v / 3.0f, 0.25f + v};
  }
  std::memcpy(texture->Data(0), texels.data(), texels.size() * sizeof(Float4));
  const ShaderResourceView view{texture, desc.format, 0, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> us;
  std::vector<float> vs;
  std::vector<float> ws;
  for (int i = 0; i < 61; ++i) {
    us.push_back(static_cast<float>(i % 13) / 10.0f - 0.1f);
    vs.push_back((static_cast<float>(i % 4) + 0.5f) / 4.0f);
    ws.push_back(static_cast<float>((i * 5) % 17) / 15.0f + 1e-7f * static_cast<float>(i % 3));
  }
  us.insert(us.end(), {nan, 0.5f, inf, -inf, 0.1f, 1e30f, 0.0f});
  vs.insert(vs.end(), {0.5f, nan, 0.5f, 0.2f, -inf, 0.5f, 1.0f});
  ws.insert(ws.end(), {0.5f, 0.5f, nan, 0.7f, 0.3f, -1e30f, 1.0f});
  const auto count = static_cast<std::uint32_t>(us.size());
  for (const bool x86v3 : {false, MachineHasX86V3()}) {
    ASSERT_TRUE(UseX86V3RowKernels(x86v3));
    std::vector<Float4> row(count);
    Sample3DRow(view, us.data(), vs.data(), ws.data(), count, row.data());
    for (std::uint32_t i = 0; i < count; ++i) {
      const Float4 expected = Sample3D(view, nullptr, us[i], vs[i], ws[i]);
      EXPECT_EQ(std::memcmp(&row[i], &expected, sizeof expected), 0)
          << us[i] << "," << vs[i] << "," << ws[i] << (x86v3 ? " (x86-64-v3)" : "");
    }
  }
  UseX86V3RowKernels(MachineHasX86V3());
}

}  // namespace
}  // namespace crl::gpu::soft
