#include "gpu/compositor/one_to_one.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/tests/compositor_fixture.h"

namespace rhv::gfx {
namespace {

class OneToOneTest : public CompositorFixture {
 protected:
  std::shared_ptr<soft::ShaderResourceView> View(const LayerTexture& texture) {
    std::shared_ptr<soft::ShaderResourceView> view;
    EXPECT_EQ(device_->Device()->CreateShaderResourceView(texture.texture->shared_from_this(),
                                                          nullptr, &view),
              soft::kOk);
    return view;
  }
};

// A value as the decode pass's half-float surface keeps it.
soft::Float4 AsHalf(const soft::Float4& value) {
  std::uint16_t half[4];
  soft::Float4 back;
  soft::StoreRowBaseline(soft::Format::R16G16B16A16Float, &value, 1, half);
  soft::LoadRowBaseline(soft::Format::R16G16B16A16Float, half, 1, &back);
  return back;
}

bool SameBits(const soft::Float4& a, const soft::Float4& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every (alpha, value) pair of an 8-bit picture, in every transfer and both alpha conventions,
// decodes to the bits of the decode pass's own per-texel decode.
TEST_F(OneToOneTest, EightBitRowsDecodeToTheDecodePassBitsForEveryBytePair) {
  std::vector<soft::Float4> texels;
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const float alpha = static_cast<float>(a) / 255.0f;
      // The channels differ so that a swapped channel shows.
      texels.push_back({static_cast<float>(v) / 255.0f, static_cast<float>(255 - v) / 255.0f,
                        static_cast<float>(v ^ 0x55u) / 255.0f, alpha});
    }
  }
  const LayerTexture picture = FloatPicture(256, 256, soft::Format::B8G8R8A8Unorm, texels);
  const auto view = View(picture);
  std::vector<soft::Float4> row(256);
  for (const bool premultiplied : {false, true}) {
    for (std::uint32_t transfer = 0; transfer < 6; ++transfer) {
      std::uint32_t mismatches = 0;
      for (std::int32_t y = 0; y < 256; ++y) {
        DecodeSourceRow(*view, 0, 256, y, {premultiplied, transfer, 0}, row.data());
        for (std::int32_t x = 0; x < 256; ++x) {
          const soft::Float4 raw = soft::LoadTexel(*view, x, y);
          const soft::Float4 expected =
              AsHalf(DecodeSourceColor(raw, premultiplied, false, transfer, 0));
          if (!SameBits(row[static_cast<std::size_t>(x)], expected)) ++mismatches;
        }
      }
      EXPECT_EQ(mismatches, 0u) << "premultiplied " << premultiplied << ", transfer " << transfer;
    }
  }
}

// Other formats and primaries take the per-texel decode; a row that starts inside the picture
// reads from there.
TEST_F(OneToOneTest, OtherFormatsAndPrimariesDecodeTexelByTexel) {
  const std::vector<soft::Float4> texels = {{0.2f, 0.4f, 0.6f, 1.0f},   {0.5f, 0.25f, 0.125f, 0.5f},
                                            {1.0f, 0.0f, 0.75f, 0.75f}, {0.0f, 0.0f, 0.0f, 0.0f},
                                            {0.9f, 0.1f, 0.3f, 0.25f},  {0.3f, 0.3f, 0.3f, 1.0f}};
  struct Case {
    soft::Format format;
    std::uint32_t transfer;
    std::uint32_t primaries;
  };
  const Case cases[] = {{soft::Format::B8G8R8A8Unorm, 0, 1},
                        {soft::Format::B8G8R8A8Unorm, 2, 2},
                        {soft::Format::R10G10B10A2Unorm, 1, 0},
                        {soft::Format::R16G16B16A16Float, 4, 1},
                        {soft::Format::R16G16B16A16Float, 3, 0}};
  for (const Case& c : cases) {
    const LayerTexture picture = FloatPicture(3, 2, c.format, texels);
    const auto view = View(picture);
    std::vector<soft::Float4> row(2);
    DecodeSourceRow(*view, 1, 2, 1, {true, c.transfer, c.primaries}, row.data());
    for (std::int32_t i = 0; i < 2; ++i) {
      const soft::Float4 expected = AsHalf(DecodeSourceColor(soft::LoadTexel(*view, 1 + i, 1), true,
                                                             false, c.transfer, c.primaries));
      EXPECT_TRUE(SameBits(row[static_cast<std::size_t>(i)], expected))
          << static_cast<int>(c.format) << " transfer " << c.transfer << " texel " << i;
    }
  }
}

// A layer read texel for texel gives the pixels of the same layer through the decode pass. The
// decode pass is forced by a frame blend with the picture itself, which blends to the same
// values: lerp(v, v, w) is v.
TEST_F(OneToOneTest, LayersReadTexelForTexelMatchTheDecodePass) {
  struct Case {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::function<void(CompositeLayer&, CompositeRequest&)> change;
  };
  const Case cases[] = {
      {"plain", 7, 5, [](CompositeLayer&, CompositeRequest&) {}},
      {"one pixel", 1, 1, [](CompositeLayer&, CompositeRequest&) {}},
      {"one row", 9, 1, [](CompositeLayer&, CompositeRequest&) {}},
      {"straight alpha", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) { l.premultiplied = false; }},
      {"moved by whole pixels", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.position = {2.0f, -1.0f};
       }},
      {"anchor and position apart", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.anchor = {3.0f, 2.0f};
         l.position = {1.0f, 4.0f};
       }},
      {"opacity and multiply", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.opacity = 0.6f;
         l.blendMode = 1;
       }},
      {"blended in gamma", 7, 5,
       [](CompositeLayer& l, CompositeRequest& r) {
         l.blendMode = 3;
         r.blendSpace = 1;
       }},
      {"transfer and primaries", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.sourceTransfer = 2;
         l.sourcePrimaries = 1;
       }},
      {"a background colour", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.backgroundColor = {0.2f, 0.4f, 0.8f, 0.5f};
       }},
      {"a wipe", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) {
         l.revealMode = 1;
         l.revealProgress = 0.5f;
       }},
      {"filtered kernel asked for", 7, 5,
       [](CompositeLayer& l, CompositeRequest&) { l.sampling = 1; }},
  };
  for (const Case& c : cases) {
    const LayerTexture bottom = BgraPicture(c.width, c.height, [](std::int32_t x, std::int32_t y) {
      return Bgra{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(60 * y), 200, 255};
    });
    const LayerTexture top = BgraPicture(c.width, c.height, [](std::int32_t x, std::int32_t y) {
      const auto a = static_cast<std::uint8_t>(30 + 37 * ((x + 2 * y) % 7));
      return Bgra{static_cast<std::uint8_t>(a * 3 / 4), static_cast<std::uint8_t>(a / 2),
                  static_cast<std::uint8_t>(a / 5), a};
    });
    const auto compose = [&](bool throughDecodePass) {
      CompositeRequest request = Request(c.width, c.height);
      request.outputDepth = 16;
      for (const LayerTexture* picture : {&bottom, &top}) {
        CompositeLayer layer = PictureLayer(*picture);
        if (picture == &top) c.change(layer, request);
        if (throughDecodePass) {
          layer.frameBlendSource = *picture;
          layer.frameBlendWeight = 0.5f;
        }
        request.layers.push_back(std::move(layer));
      }
      const CompositeResult result = compositor_.Compose(request, true);
      EXPECT_TRUE(result.ok) << c.name << ": " << compositor_.LastError();
      return Read(result);
    };
    const auto decoded = compose(true);
    EXPECT_FALSE(compositor_.Counters().lastEffectPasses.empty()) << c.name;
    const auto direct = compose(false);
    EXPECT_TRUE(compositor_.Counters().lastEffectPasses.empty()) << c.name;
    ASSERT_EQ(direct.size(), decoded.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < direct.size(); ++i) {
      for (const auto channel :
           {&soft::Float4::r, &soft::Float4::g, &soft::Float4::b, &soft::Float4::a}) {
        worst = std::max(worst, std::abs(direct[i].*channel - decoded[i].*channel));
      }
    }
    EXPECT_EQ(worst, 0.0f) << c.name;
  }
}

// What keeps a layer on the decode pass.
TEST_F(OneToOneTest, OnlyPlainPicturesShownTexelForTexelAreReadDirectly) {
  const LayerTexture picture = FlatPicture(4, 3, {10, 20, 30, 255});
  const soft::TextureDesc& desc = picture.texture->Desc();
  CompositeRequest request = Request(4, 3);
  struct Case {
    std::string name;
    std::function<void(CompositeLayer&, CompositeRequest&)> change;
    bool direct;
  };
  const Case cases[] = {
      {"plain", [](CompositeLayer&, CompositeRequest&) {}, true},
      {"whole-pixel offset",
       [](CompositeLayer& l, CompositeRequest&) {
         l.position = {1, 2};
       },
       true},
      {"half-pixel offset",
       [](CompositeLayer& l, CompositeRequest&) {
         l.position = {0.5f, 0};
       },
       false},
      {"scaled",
       [](CompositeLayer& l, CompositeRequest&) {
         l.scale = {1.0f, 0.999f};
       },
       false},
      {"turned", [](CompositeLayer& l, CompositeRequest&) { l.rotation = 90.0f; }, false},
      {"cropped", [](CompositeLayer& l, CompositeRequest&) { l.crop[2] = 0.25f; }, false},
      {"an effect", [](CompositeLayer& l, CompositeRequest&) { l.effects.resize(1); }, false},
      {"interlaced", [](CompositeLayer& l, CompositeRequest&) { l.fieldOrder = 1; }, false},
      {"alpha ignored", [](CompositeLayer& l, CompositeRequest&) { l.ignoreAlpha = true; }, false},
      {"tiled", [](CompositeLayer& l, CompositeRequest&) { l.tiling = true; }, false},
      {"bordered", [](CompositeLayer& l, CompositeRequest&) { l.border = true; }, false},
      {"nearest kernel", [](CompositeLayer& l, CompositeRequest&) { l.sampling = 2; }, false},
      {"cubic kernel",
       [](CompositeLayer& l, CompositeRequest& r) {
         l.sampling = 1;
         r.highQualityResampling = true;
       },
       false},
      {"another output size", [](CompositeLayer&, CompositeRequest& r) { r.width = 5; }, false},
      {"huge position",
       [](CompositeLayer& l, CompositeRequest&) {
         l.position = {1.0e9f, 0.0f};
       },
       false},
      {"position not a number",
       [](CompositeLayer& l, CompositeRequest&) {
         l.position = {NAN, 0.0f};
       },
       false},
  };
  for (const Case& c : cases) {
    CompositeLayer layer = PictureLayer(picture);
    CompositeRequest r = request;
    c.change(layer, r);
    EXPECT_EQ(ReadsOneToOne(layer, r, desc, false), c.direct) << c.name;
  }
  EXPECT_FALSE(ReadsOneToOne(PictureLayer(picture), request, desc, true)) << "frame blending";
}

}  // namespace
}  // namespace rhv::gfx
