#include "gpu/compositor/composite_layer.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace rhv::gfx {
namespace {

TEST(CompositeLayerTest, DefaultsShowASourceOneToOneAndOpaque) {
  const CompositeLayer layer;
  EXPECT_EQ(layer.opacity, 1.0f);
  EXPECT_EQ(layer.scale, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(layer.solidColor, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(layer.borderFeather, 1.0f);
  EXPECT_EQ(layer.borderColor, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(layer.borderOpacity, 1.0f);
  EXPECT_EQ(layer.shadowAngle, 135.0f);
  EXPECT_EQ(layer.tileScale, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(layer.revealProgress, 1.0f);
  EXPECT_EQ(layer.slowShutterMix, 1.0f);
  EXPECT_EQ(layer.frameBlendWeight, 0.0f);
  EXPECT_EQ(layer.blendMode, 0u);
  EXPECT_FALSE(layer.solid);
  EXPECT_EQ(layer.source.texture, nullptr);
  EXPECT_TRUE(layer.effects.empty());
  EXPECT_TRUE(layer.error.empty());
}

TEST(CompositeLayerTest, MovingHandsOverOwnersErrorAndEffects) {
  auto owner = std::make_shared<int>(7);
  auto* fakeTexture = reinterpret_cast<crl::gpu::soft::Resource*>(0x1000);
  CompositeLayer layer;
  layer.source = LayerTexture(fakeTexture, owner);
  layer.mask = LayerTexture(fakeTexture, owner);
  layer.error = "a long enough error text that is kept on the heap";
  layer.effects.resize(2);
  const CompositeLayer moved = std::move(layer);
  EXPECT_EQ(moved.source.texture, fakeTexture);
  EXPECT_EQ(moved.effects.size(), 2u);
  EXPECT_EQ(moved.error, "a long enough error text that is kept on the heap");
  EXPECT_EQ(layer.source.texture, nullptr);  // NOLINT: checking the moved-from state
  EXPECT_EQ(layer.source.owner, nullptr);
  EXPECT_EQ(layer.mask.texture, nullptr);
  EXPECT_TRUE(layer.effects.empty());
  EXPECT_EQ(owner.use_count(), 3);
}

TEST(CompositeRequestTest, AnEmptyRequestIsValidAndDropsItsLut) {
  auto lut = std::make_shared<crl::color::CubeLut>();
  std::weak_ptr<crl::color::CubeLut> watch = lut;
  {
    CompositeRequest request;
    request.outputLut = std::move(lut);
    EXPECT_TRUE(request.layers.empty());
    EXPECT_EQ(request.outputDepth, 8);
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace rhv::gfx
