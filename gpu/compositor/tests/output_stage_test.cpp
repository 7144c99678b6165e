#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/tests/compositor_fixture.h"

namespace rhv::gfx {
namespace {

using OutputStageTest = CompositorFixture;

std::shared_ptr<crl::color::CubeLut> Identity3D(int size) {
  auto lut = std::make_shared<crl::color::CubeLut>();
  lut->size = size;
  const float last = static_cast<float>(size - 1);
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r)
        lut->rows.push_back({r / last, g / last, b / last});
  return lut;
}

TEST_F(OutputStageTest, StepsAlternateBetweenTheOutputEffectPair) {
  CompositeRequest request = Request(4, 4);
  request.toneMappingOn = true;
  request.sdrConformOn = true;
  request.layers.push_back(DecodedPictureLayer(FlatPicture(4, 4, {20, 40, 60, 255})));
  request.outputEffectBoundary = 1;
  ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
  EXPECT_EQ(compositor_.Pools().outputEffectWrites, (std::vector<int>{0, 1}));
  EXPECT_EQ(compositor_.Counters().lastShaders,
            (std::vector<std::int32_t>{100, kOutputColorShaderId, kOutputColorShaderId}));
}

TEST_F(OutputStageTest, TheBoundaryPlacesTheStageBetweenLayers) {
  const LayerTexture picture = FlatPicture(4, 4, {20, 40, 60, 255});
  struct Case {
    std::uint64_t boundary;
    std::vector<std::int32_t> shaders;
  };
  const Case cases[] = {{0, {kOutputColorShaderId, 100, 100}},
                        {1, {100, kOutputColorShaderId, 100}},
                        {2, {100, 100, kOutputColorShaderId}}};
  for (const Case& c : cases) {
    CompositeRequest request = Request(4, 4);
    request.toneMappingOn = true;
    request.layers.push_back(DecodedPictureLayer(picture));
    request.layers.push_back(DecodedPictureLayer(picture));
    request.outputEffectBoundary = c.boundary;
    ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
    EXPECT_EQ(compositor_.Counters().lastShaders, c.shaders) << c.boundary;
  }
  CompositeRequest empty = Request(4, 4);
  empty.sdrConformOn = true;
  ASSERT_TRUE(compositor_.Compose(empty, true).ok) << "a request without layers and boundary 0";
  EXPECT_EQ(compositor_.Counters().lastShaders, (std::vector<std::int32_t>{kOutputColorShaderId}));
}

TEST_F(OutputStageTest, BadLooksAndLutsAreRefused) {
  CompositeRequest look = Request(4, 4);
  look.outputLookOn = true;
  look.outputLook.type = 3;
  EXPECT_FALSE(compositor_.Compose(look, true).ok);
  EXPECT_EQ(compositor_.LastError(), "The output Look request is invalid.");
  CompositeRequest lut = Request(4, 4);
  auto wide = std::make_shared<crl::color::CubeLut>();
  wide->size = 65;
  wide->rows.resize(65 * 65 * 65);
  lut.outputLut = wide;
  EXPECT_FALSE(compositor_.Compose(lut, true).ok);
  EXPECT_EQ(compositor_.LastError(), "The output LUT request is invalid.");
}

TEST_F(OutputStageTest, ALutObjectIsUploadedOnceAndAnEqualNewOneAgain) {
  CompositeRequest request = Request(4, 4);
  request.outputLut = Identity3D(3);
  ASSERT_TRUE(compositor_.Compose(request, true).ok) << compositor_.LastError();
  ASSERT_TRUE(compositor_.Compose(request, true).ok);
  EXPECT_EQ(compositor_.Counters().lutUploads, 1u);
  request.outputLut = Identity3D(3);
  ASSERT_TRUE(compositor_.Compose(request, true).ok);
  EXPECT_EQ(compositor_.Counters().lutUploads, 2u);
}

TEST_F(OutputStageTest, AnIdentityLutKeepsThePicture) {
  const LayerTexture picture = BgraPicture(6, 2, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 200), 128, 255};
  });
  CompositeRequest plain = Request(6, 2);
  plain.outputDepth = 16;
  plain.layers.push_back(PictureLayer(picture));
  const auto before = Read(compositor_.Compose(plain, true));
  plain.outputLut = Identity3D(17);
  plain.outputEffectBoundary = 1;
  const auto after = Read(compositor_.Compose(plain, true));
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].r, before[i].r, 2e-3f) << i;
    EXPECT_NEAR(after[i].g, before[i].g, 2e-3f) << i;
  }
}

TEST_F(OutputStageTest, AOneDimensionalLutMapsEachChannelByItsOwnEntry) {
  auto lut = std::make_shared<crl::color::CubeLut>();
  lut->is3D = false;
  lut->size = 4;
  lut->rows = {{0.9f, 0.1f, 0.5f}, {0.8f, 0.2f, 0.6f}, {0.7f, 0.3f, 0.7f}, {0.6f, 0.4f, 0.8f}};
  // Encoded values on the lattice: 0, 85, 170 and 255 of 255.
  const std::uint8_t lattice[] = {0, 85, 170, 255};
  const LayerTexture picture = BgraPicture(4, 1, [&](std::int32_t x, std::int32_t) {
    return Bgra{lattice[(x + 2) % 4], lattice[(x + 1) % 4], lattice[x], 255};
  });
  CompositeRequest request = Request(4, 1);
  request.outputDepth = 16;
  request.outputLut = lut;
  request.layers.push_back(PictureLayer(picture));
  request.outputEffectBoundary = 1;
  const auto pixels = Read(compositor_.Compose(request, true));
  for (std::int32_t x = 0; x < 4; ++x) {
    const soft::Float4 p = pixels[static_cast<std::size_t>(x)];
    EXPECT_NEAR(p.r, lut->rows[static_cast<std::size_t>(x)][0], 4e-3f) << x;
    EXPECT_NEAR(p.g, lut->rows[static_cast<std::size_t>((x + 1) % 4)][1], 4e-3f) << x;
    EXPECT_NEAR(p.b, lut->rows[static_cast<std::size_t>((x + 2) % 4)][2], 4e-3f) << x;
  }
}

TEST_F(OutputStageTest, ToneMappingBringsHighlightsIntoRange) {
  CompositeRequest request = Request(2, 1);
  request.outputDepth = 16;
  request.outputTransfer = kTransferLinear;
  CompositeLayer bright;
  bright.solid = true;
  bright.sourceWidth = 2;
  bright.sourceHeight = 1;
  bright.solidColor = {1.0f, 1.0f, 1.0f, 1.0f};
  bright.effects = {};
  request.layers.push_back(std::move(bright));
  request.toneMappingOn = true;
  request.toneMapping = {0, 3.0f, 100.0f, 50.0f};
  request.outputEffectBoundary = 1;
  const auto pixels = Read(compositor_.Compose(request, true));
  EXPECT_LT(pixels[0].r, 1.0f);
  EXPECT_GT(pixels[0].r, 0.5f);
}

}  // namespace
}  // namespace rhv::gfx
