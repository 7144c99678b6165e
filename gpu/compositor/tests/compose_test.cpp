#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/tests/compositor_fixture.h"
#include "gpu/device/shared_texture_registry.h"

namespace rhv::gfx {
namespace {

using ComposeTest = CompositorFixture;

TEST(ComposeWithoutDeviceTest, AskingWithoutADeviceFailsUntilOneIsSet) {
  VideoCompositor compositor;
  CompositeRequest request;
  request.width = 4;
  request.height = 4;
  EXPECT_FALSE(compositor.Compose(request, true).ok);
  EXPECT_EQ(compositor.LastError(), "No shared GPU device is configured.");
  compositor.SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, true, 0));
  EXPECT_TRUE(compositor.Compose(request, true).ok);
  EXPECT_EQ(compositor.LastError(), "");
}

TEST_F(ComposeTest, RequestsAreRefusedWithTheirSentences) {
  struct Case {
    std::string name;
    std::function<void(CompositeRequest&)> change;
    std::string error;
  };
  const LayerTexture single = Texture(4, 4, soft::Format::R8Unorm);
  const LayerTexture picture = FlatPicture(4, 4, {0, 0, 0, 255});
  const LayerTexture smaller = FlatPicture(3, 4, {0, 0, 0, 255});
  const Case cases[] = {
      {"zero width", [](CompositeRequest& r) { r.width = 0; },
       "The composite output size is invalid."},
      {"look and lut",
       [](CompositeRequest& r) {
         r.outputLookOn = true;
         r.outputLook.type = 8;
         auto lut = std::make_shared<crl::color::CubeLut>();
         r.outputLut = lut;
       },
       "Only one output Look or LUT can be applied."},
      {"boundary past the layers",
       [](CompositeRequest& r) {
         r.toneMappingOn = true;
         r.outputEffectBoundary = 1;
       },
       "The output effect layer boundary is invalid."},
      {"single-channel source",
       [&](CompositeRequest& r) { r.layers.push_back(PictureLayer(single)); },
       "A compositor layer is not a completed RGB GPU surface."},
      {"frame blend of another size",
       [&](CompositeRequest& r) {
         CompositeLayer layer = PictureLayer(picture);
         layer.frameBlendSource = smaller;
         layer.frameBlendWeight = 0.5f;
         r.layers.push_back(std::move(layer));
       },
       "Frame Blending requires matching completed RGB source frames."},
      {"a layer's own error",
       [&](CompositeRequest& r) {
         r.layers.push_back(PictureLayer(picture));
         r.layers.push_back(CompositeLayer{});
         r.layers.back().error = "The clip's media is offline.";
       },
       "The clip's media is offline."},
  };
  for (const Case& c : cases) {
    CompositeRequest request = Request(4, 4);
    c.change(request);
    const CompositeResult result = compositor_.Compose(request, true);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.output.texture, nullptr) << c.name;
    EXPECT_EQ(compositor_.LastError(), c.error) << c.name;
  }
  // A failed composition returns its output slot: the next one reuses it.
  EXPECT_TRUE(compositor_.Compose(Request(4, 4), true).ok);
  EXPECT_EQ(compositor_.OutputSlotCount(), 1u);
}

TEST_F(ComposeTest, AFrameBlendWeightOfZeroLeavesTheBlendSourceUnread) {
  CompositeLayer layer = PictureLayer(FlatPicture(4, 4, {10, 20, 30, 255}));
  layer.frameBlendSource = Texture(2, 2, soft::Format::R8Unorm);
  layer.frameBlendWeight = 0.0f;
  CompositeRequest request = Request(4, 4);
  request.layers.push_back(std::move(layer));
  EXPECT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
}

TEST_F(ComposeTest, OutputDepthChoosesTheOutputFormat) {
  const std::pair<std::int32_t, soft::Format> cases[] = {{8, soft::Format::B8G8R8A8Unorm},
                                                         {10, soft::Format::R10G10B10A2Unorm},
                                                         {16, soft::Format::R16G16B16A16Float}};
  for (const auto& [depth, format] : cases) {
    CompositeRequest request = Request(3, 2);
    request.outputDepth = depth;
    const CompositeResult result = compositor_.Compose(request, true);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.output.texture->Desc().format, format) << depth;
    EXPECT_EQ(result.width, 3);
    EXPECT_EQ(result.height, 2);
  }
}

TEST_F(ComposeTest, TransparentAndOpaqueEmptyFrames) {
  for (const bool transparent : {false, true}) {
    CompositeRequest request = Request(7, 3);
    request.transparent = transparent;
    request.outputDepth = 16;
    const auto pixels = Read(compositor_.Compose(request, true));
    for (const soft::Float4& p : pixels) {
      EXPECT_EQ(p.r, 0.0f);
      EXPECT_EQ(p.a, transparent ? 0.0f : 1.0f);
    }
  }
}

TEST_F(ComposeTest, ALayerWithoutOpacityChangesNothing) {
  CompositeLayer layer = PictureLayer(FlatPicture(4, 4, {0, 0, 255, 255}));
  layer.opacity = 0.0f;
  CompositeRequest request = Request(4, 4);
  request.layers.push_back(std::move(layer));
  const CompositeResult result = compositor_.Compose(request, true);
  ASSERT_TRUE(result.ok);
  for (const Bgra& p : ReadBgra(result))
    EXPECT_EQ(p, (Bgra{0, 0, 0, 255}));
  EXPECT_TRUE(compositor_.Counters().lastEffectPasses.empty());
}

TEST_F(ComposeTest, HeldResultsAddSlotsAndReleasedOnesAreReusedWithoutNewTextures) {
  std::vector<CompositeResult> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(compositor_.Compose(Request(6, 4), false));
    ASSERT_TRUE(held.back().ok);
  }
  EXPECT_EQ(compositor_.OutputSlotCount(), 3u);
  EXPECT_EQ(compositor_.Counters().outputTexturesCreated, 3u);
  soft::Resource* released = held[1].output.texture;
  held[1] = {};
  const CompositeResult again = compositor_.Compose(Request(6, 4), true);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.output.texture, released);
  EXPECT_EQ(compositor_.OutputSlotCount(), 3u);
  EXPECT_EQ(compositor_.Counters().outputTexturesCreated, 3u);
}

TEST_F(ComposeTest, SharedOutputsAreRegisteredAndReplacedOnAChangeOfSizeOrFormat) {
  crl::ui::GraphicsDevice::SetSharedTexturesEnabled(true);
  auto& registry = crl::ui::SharedTextureRegistry::Instance();
  CompositeResult first = compositor_.Compose(Request(6, 4), true);
  ASSERT_TRUE(first.ok);
  soft::Resource* texture = first.output.texture;
  const crl::ui::SharedTextureInfo info = registry.Lookup(texture);
  EXPECT_NE(info.Handle(), 0u);
  EXPECT_EQ(info.width, 6);
  EXPECT_TRUE(info.bgra);
  EXPECT_NE(info.fenceValue, 0u) << "the entry names the fence value after the frame's work";
  first = {};
  CompositeRequest wide = Request(8, 4);
  wide.outputDepth = 16;
  const CompositeResult second = compositor_.Compose(wide, true);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(compositor_.OutputSlotCount(), 1u);
  EXPECT_EQ(registry.Lookup(texture).Handle(), 0u) << "the old texture left the registry";
  EXPECT_FALSE(registry.Lookup(second.output.texture).bgra);
}

TEST_F(ComposeTest, WithoutSharingNothingIsRegistered) {
  const CompositeResult result = compositor_.Compose(Request(6, 4), true);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(crl::ui::SharedTextureRegistry::Instance().Lookup(result.output.texture).generation,
            0u);
  EXPECT_EQ(result.output.texture->Desc().miscFlags, 0u);
}

TEST_F(ComposeTest, FiveEffectSizesKeepTheFourLastUsed) {
  for (int size = 2; size <= 6; ++size) {
    CompositeRequest request = Request(8, 8);
    request.layers.push_back(PictureLayer(FlatPicture(size, size, {0, 0, 0, 255})));
    ASSERT_TRUE(compositor_.Compose(request, true).ok);
  }
  const auto sets = compositor_.Pools().effectSets;
  ASSERT_EQ(sets.size(), 4u);
  for (const auto& set : sets)
    EXPECT_NE(set.width, 2) << "the least recently used size went";
}

TEST_F(ComposeTest, ResultsCanBeReleasedOnAnotherThread) {
  std::vector<CompositeResult> results;
  for (int i = 0; i < 8; ++i) {
    results.push_back(compositor_.Compose(Request(5, 5), false));
    ASSERT_TRUE(results.back().ok);
  }
  std::thread releaser([&] { results.clear(); });
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(compositor_.Compose(Request(5, 5), true).ok);
  releaser.join();
  EXPECT_LE(compositor_.OutputSlotCount(), 9u);
}

}  // namespace
}  // namespace rhv::gfx

namespace rhv::gfx {
namespace {

// A frame of plain layers blends the first over the cleared colour and presents in the last
// layer's pass; it gives the bits of the frame that clears, blends and presents in passes of
// their own (forced here by a transparent solid layer first and a transparent placed layer last,
// which change no value).
TEST_F(ComposeTest, PlainFramesGiveTheBitsOfTheSeparateClearAndPresent) {
  const LayerTexture bottom = BgraPicture(9, 5, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(25 * x), static_cast<std::uint8_t>(50 * y), 120,
                static_cast<std::uint8_t>(x == 0 ? 0 : 255)};
  });
  const LayerTexture top = BgraPicture(9, 5, [](std::int32_t x, std::int32_t y) {
    const auto a = static_cast<std::uint8_t>(20 * (x + y));
    return Bgra{a, static_cast<std::uint8_t>(a / 3), static_cast<std::uint8_t>(a / 2), a};
  });
  const LayerTexture clear = FlatPicture(9, 5, {0, 0, 0, 0});
  for (const std::int32_t depth : {8, 10, 16}) {
    for (const bool transparent : {false, true}) {
      const auto compose = [&](bool separatePasses) {
        CompositeRequest request = Request(9, 5);
        request.outputDepth = depth;
        request.transparent = transparent;
        request.ditherSeed = 3.0f;
        request.outputTransfer = 1;
        if (separatePasses) {
          CompositeLayer solid;
          solid.solid = true;
          solid.solidColor = {0.0f, 0.0f, 0.0f, 0.0f};
          solid.sourceWidth = 9;
          solid.sourceHeight = 5;
          request.layers.push_back(std::move(solid));
        }
        request.layers.push_back(PictureLayer(bottom));
        CompositeLayer over = PictureLayer(top, 1.0f, 0.0f);
        over.opacity = 0.8f;
        request.layers.push_back(std::move(over));
        if (separatePasses) {
          CompositeLayer placed = PictureLayer(clear);
          CompositeEffect placement;
          placement.type = kEffectPlacement;
          placement.params[1] = 1.0f;
          placement.params[2] = 100.0f;
          placement.params[kParamMix] = 100.0f;
          placed.effects.push_back(placement);
          request.layers.push_back(std::move(placed));
        }
        const CompositeResult result = compositor_.Compose(request, true);
        EXPECT_TRUE(result.ok) << compositor_.LastError();
        EXPECT_EQ(compositor_.Counters().lastEffectPasses.empty(), !separatePasses);
        return Read(result);
      };
      const auto together = compose(false);
      const auto apart = compose(true);
      ASSERT_EQ(together.size(), apart.size());
      EXPECT_EQ(std::memcmp(together.data(), apart.data(), together.size() * sizeof(soft::Float4)),
                0)
          << "depth " << depth << (transparent ? ", transparent" : ", opaque");
    }
  }
}

}  // namespace
}  // namespace rhv::gfx
