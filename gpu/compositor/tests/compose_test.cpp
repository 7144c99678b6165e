#include <cmath>
#include <cstdint>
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
