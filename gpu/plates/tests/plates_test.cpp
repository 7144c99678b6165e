#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/plates/plate_renderer.h"
#include "gpu/plates/visualization_plate_painter.h"
#include "gpu/software/memory_budget.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

VisualizationFrame BarsFrame() {
  VisualizationFrame frame;
  frame.style = 0;
  frame.bands = 8;
  frame.bandLevels = {0.1f, 0.9f, 0.5f, 0.3f, 1.0f, 0.0f, 0.7f, 0.2f};
  DefaultVisualizationPalette(frame.palette);
  return frame;
}

TEST(VisualizationPackingTest, BandsAreLimitedAndNonFiniteValuesBecomeZero) {
  VisualizationFrame frame;
  frame.bands = 200;
  frame.bandLevels.assign(200, 0.5f);
  frame.bandLevels[3] = std::numeric_limits<float>::quiet_NaN();
  frame.time = std::numeric_limits<double>::infinity();
  std::vector<float> texels;
  PackVisualizationAudioData(frame, texels);
  EXPECT_EQ(PackVisualizationConstants(frame, 10, 10).counts[0], 128.0f);
  EXPECT_EQ(PackVisualizationConstants(frame, 10, 10).frame[2], 0.0f);
  EXPECT_EQ(texels[3 * 4], 0.0f) << "a NaN band level reaches the texture as 0";
  EXPECT_EQ(texels[127 * 4], 0.5f);
  frame.bands = 0;
  EXPECT_EQ(PackVisualizationConstants(frame, 10, 10).counts[0], 1.0f);
}

TEST(VisualizationPackingTest, HistoryWaveformPaletteAndBeatsHaveTheirRows) {
  VisualizationFrame frame;
  frame.style = 5;
  frame.depth = 3;
  frame.bands = 4;
  frame.history = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  frame.waveform = {{-0.5f, 0.2f}, {-0.1f, 0.9f}, {0.0f, 0.1f}};
  frame.recentBeatAges = {0.25f, 0.75f};
  frame.recentBeatIndices = {70000, -3};
  DefaultVisualizationPalette(frame.palette);
  std::vector<float> t;
  PackVisualizationAudioData(frame, t);
  const auto texel = [&](int row, int column) { return t.data() + (row * 128 + column) * 4; };
  EXPECT_EQ(texel(2, 1)[0], 6.0f) << "history row 1, band 1";
  EXPECT_EQ(texel(129, 1)[0], -0.1f);
  EXPECT_EQ(texel(129, 1)[1], 0.9f);
  EXPECT_EQ(texel(129, 3)[0], 0.0f) << "only three columns";
  EXPECT_FLOAT_EQ(texel(162, 127)[2], 0.65f) << "the last palette entry";
  EXPECT_EQ(texel(163, 0)[0], 0.25f);
  EXPECT_EQ(texel(163, 0)[1], static_cast<float>(70000 % 65536));
  EXPECT_EQ(texel(163, 1)[1], -3.0f) << "the remainder keeps its sign";
  EXPECT_EQ(texel(163, 2)[0], -1.0f) << "fewer beats than four";
  const VisualizationConstants k = PackVisualizationConstants(frame, 640, 360);
  EXPECT_EQ(k.counts[1], 3.0f) << "dots keep their history";
  EXPECT_EQ(k.counts[2], 3.0f);
  frame.style = 0;
  EXPECT_EQ(PackVisualizationConstants(frame, 640, 360).counts[1], 0.0f);
}

TEST(VisualizationPackingTest, BeatPulseAndOffsetFollowTheBeat) {
  VisualizationFrame frame;
  frame.beatActive = true;
  frame.timeSinceBeat = 0.1;
  frame.beatFalloff = 0.2;
  frame.onsetAmount = 0.5;
  frame.levels[5] = 0.4f;
  frame.beatIndex = 65537;
  frame.beatPhase = 0.25;
  frame.beatAmount = 2.0;
  frame.beatResponse = 1;
  frame.speed = 2.0;
  frame.time = 3.0;
  const VisualizationConstants k = PackVisualizationConstants(frame, 1, 1);
  EXPECT_FLOAT_EQ(k.beat[0], static_cast<float>(std::min(1.0, 0.5 * 0.4 + std::exp(-0.1 / 0.2))));
  const double offset =
      (1 + 0.25 - std::sin(2 * 3.141592653589793 * 0.25) / (2 * 3.141592653589793)) * 2.0 * 0.35;
  EXPECT_FLOAT_EQ(k.motion[0], static_cast<float>((offset + 3.0) * 2.0));
  frame.beatResponse = 0;
  EXPECT_FLOAT_EQ(PackVisualizationConstants(frame, 1, 1).motion[0], 6.0f);
}

TEST(VisualizationPackingTest, PlateSizesAndThePalette) {
  struct Case {
    std::int32_t style, width, height, expectedWidth, expectedHeight;
  };
  const Case cases[] = {{4, 3840, 2160, 1920, 1080},
                        {0, 3840, 2160, 3840, 2160},
                        {0, 7680, 4320, 3840, 2160},
                        {32, 1000, 5000, 216, 1080},
                        {0, 0, -4, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(VisualizationPlateSize(c.style, c.width, c.height),
              std::make_pair(c.expectedWidth, c.expectedHeight))
        << c.style << " " << c.width << "x" << c.height;
  }
  std::array<std::array<float, 4>, 256> palette;
  DefaultVisualizationPalette(palette);
  EXPECT_EQ(palette[0], (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(palette[255][1], 0.85f);
  EXPECT_FLOAT_EQ(palette[255][2], 0.65f);
}

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override { painter_.SetGraphicsDevice(device_); }
  std::shared_ptr<crl::ui::GraphicsDevice> device_ = crl::ui::GraphicsDevice::Create(true, true, 0);
  VisualizationPlatePainter painter_;
};

TEST_F(PainterTest, SizesPastTheLimitAreRefused) {
  EXPECT_FALSE(painter_.Render(BarsFrame(), 8193, 1).ok);
  EXPECT_EQ(painter_.LastError(),
            "The visualization frame exceeds the 256 MB render target limit.");
  EXPECT_FALSE(painter_.Render(BarsFrame(), 0, 1).ok);
  // 8192 x 8192 passes the size and pool checks; the memory for it is then refused.
  soft::MemoryBudget::Process().SetBudget(soft::MemoryBudget::Process().Usage() + (64u << 20));
  EXPECT_FALSE(painter_.Render(BarsFrame(), 8192, 8192).ok);
  soft::MemoryBudget::Process().SetBudget(0);
  EXPECT_EQ(painter_.LastError(),
            "The GPU could not allocate a visualization render target (graphics device error "
            "2147942414).");
}

TEST_F(PainterTest, HeldPlatesKeepTheirSurfacesAndReleasedOnesAreReused) {
  VisualizationResult first = painter_.Render(BarsFrame(), 16, 8);
  const VisualizationResult second = painter_.Render(BarsFrame(), 16, 8);
  ASSERT_TRUE(first.ok && second.ok) << painter_.LastError();
  EXPECT_NE(first.texture, second.texture);
  soft::Resource* released = first.texture;
  first = {};
  EXPECT_EQ(painter_.Render(BarsFrame(), 16, 8).texture, released);
  EXPECT_EQ(painter_.PoolSize(), 2u);
}

TEST_F(PainterTest, FortyHeldPlatesMakeANewSizeWait) {
  std::vector<VisualizationResult> held;
  for (int i = 1; i <= 40; ++i) {
    held.push_back(painter_.Render(BarsFrame(), i, 2));
    ASSERT_TRUE(held.back().ok) << painter_.LastError();
  }
  EXPECT_FALSE(painter_.Render(BarsFrame(), 41, 2).ok);
  EXPECT_EQ(
      painter_.LastError(),
      "Music visualization render targets are busy. Try again after the current render finishes.");
  held.pop_back();
  EXPECT_TRUE(painter_.Render(BarsFrame(), 41, 2).ok) << "free surfaces are pruned to make room";
}

TEST_F(PainterTest, BarsAreDrawnInThePaletteColourWhereTheLevelReaches) {
  VisualizationFrame frame = BarsFrame();
  for (auto& entry : frame.palette)
    entry = {1.0f, 0.5f, 0.0f, 1.0f};
  frame.fill = 1.0f;
  frame.glow = 0.0f;
  std::vector<std::uint8_t> pixels(16 * 10 * 4);
  painter_.RenderToPixels(frame, pixels.data(), 16, 10);
  const auto alpha = [&](int x, int y) {
    return pixels[static_cast<std::size_t>((y * 16 + x) * 4 + 3)];
  };
  // Band 1 (columns 2 and 3) reaches 0.9 of the height; band 5 (columns 10 and 11) nothing.
  EXPECT_EQ(alpha(2, 9), 255);
  EXPECT_EQ(alpha(2, 2), 255);
  EXPECT_EQ(alpha(10, 9), 0);
  EXPECT_EQ(pixels[static_cast<std::size_t>((9 * 16 + 2) * 4 + 2)], 255) << "red";
  EXPECT_EQ(pixels[static_cast<std::size_t>((9 * 16 + 2) * 4 + 0)], 0) << "blue";
}

TEST_F(PainterTest, AFailedPaintLeavesTransparentBlackAndShadersAreTriedAgain) {
  std::vector<std::uint8_t> pixels(9000 * 4, 0x55);
  painter_.RenderToPixels(BarsFrame(), pixels.data(), 9000, 1);
  for (const std::uint8_t byte : pixels)
    ASSERT_EQ(byte, 0);
  VisualizationPlatePainter fresh;
  fresh.SetGraphicsDevice(device_);
  device_->Device()->Faults().FailNext(soft::FaultKind::PixelShader, soft::kFail);
  EXPECT_FALSE(fresh.Render(BarsFrame(), 4, 4).ok);
  EXPECT_EQ(fresh.LastError(),
            "Music visualization shaders could not initialize (graphics device error 2147500037). "
            "Restart the editor and try again.");
  EXPECT_TRUE(fresh.Render(BarsFrame(), 4, 4).ok);
  VisualizationPlatePainter withoutDevice;
  std::vector<std::uint8_t> own(4 * 4 * 4);
  withoutDevice.RenderToPixels(BarsFrame(), own.data(), 4, 4);
  EXPECT_TRUE(withoutDevice.LastError().empty()) << "a private device was made";
}

TEST(PlateRendererTest, ColourPlatesArePremultipliedBytes) {
  struct Case {
    std::array<float, 4> colour;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {{{1.0f, 0.5f, 0.0f, 0.5f}, {0, 64, 128, 128}},
                        {{2.0f, -1.0f, 0.5f, 1.0f}, {128, 0, 255, 255}},
                        {{1.0f, 1.0f, 1.0f, 0.0f}, {0, 0, 0, 0}},
                        {{0.2f, 0.4f, 0.6f, 3.0f}, {153, 102, 51, 255}}};
  for (const Case& c : cases)
    EXPECT_EQ(PlateRenderer::ColourPlatePixel(c.colour), c.bytes);
  PlateRenderer plates;
  EXPECT_FALSE(plates.MakeColourPlate({1, 1, 1, 1}, 1, 1).ok);
  EXPECT_EQ(plates.LastError(), "The graphics device is not available for a plate.");
  auto device = crl::ui::GraphicsDevice::Create(true, true, 0);
  plates.SetGraphicsDevice(device);
  EXPECT_FALSE(plates.MakeColourPlate({1, 1, 1, 1}, 0, 5).ok);
  EXPECT_EQ(plates.LastError(), "A plate needs a size.");
  const PlateResult plate = plates.MakeColourPlate({1.0f, 0.5f, 0.0f, 0.5f}, 3, 2);
  ASSERT_TRUE(plate.ok);
  EXPECT_EQ(plates.LastError(), "A plate needs a size.") << "a success leaves the text";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(device->ReadBackBgra(plate.texture->shared_from_this(), 3, 2, bytes));
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    EXPECT_EQ(bytes[i + 1], 64);
    EXPECT_EQ(bytes[i + 3], 128);
  }
  EXPECT_TRUE(plates.MakeColourPlate({0, 0, 0, 1}, 1, 1).ok);
  device->Device()->Faults().FailNext(soft::FaultKind::Texture, soft::kOutOfMemory);
  EXPECT_FALSE(plates.MakeColourPlate({0, 0, 0, 1}, 1, 1).ok);
  EXPECT_EQ(plates.LastError(), "The graphics device could not upload a color plate.");
  EXPECT_FALSE(plates.MakeVisualizationPlate(BarsFrame(), 9000, 1).ok);
  EXPECT_EQ(plates.LastError(), "The visualization frame exceeds the 256 MB render target limit.");
  EXPECT_TRUE(plates.MakeVisualizationPlate(BarsFrame(), 8, 8).ok);
}

}  // namespace
}  // namespace rhv::gfx
