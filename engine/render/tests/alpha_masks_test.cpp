#include "engine/render/alpha_masks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"

namespace rhv::engine {
namespace {

using rhv::project::Mask;
using rhv::project::MaskShape;

TEST(AlphaMasksTest, RastersAboveTheWorkingLimitAreScaledDownEvenly) {
  struct Case {
    std::int32_t width, height;
    std::int32_t rasterWidth, rasterHeight;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 1920, 1080},
      {4096, 4096, 4096, 4096},  // exactly the limit
      {7680, 4320, 5461, 3072},
      {8192, 8192, 4096, 4096},
      {20000, 100, 16384, 81},
      {0, -3, 1, 1},
  };
  for (const Case& c : cases) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    AlphaMaskRasterSize(c.width, c.height, w, h);
    EXPECT_EQ(w, c.rasterWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.rasterHeight) << c.width << "x" << c.height;
    EXPECT_LE(static_cast<std::int64_t>(w) * h, 16777216);
  }
}

// A clip with one rectangle mask, and a layer of its surface.
struct Masked {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, false, 0);
  rhv::project::Clip clip;
  rhv::gfx::CompositeLayer layer;
  std::vector<AlphaMaskCacheEntry> cache;

  Masked(std::int32_t width = 320, std::int32_t height = 240) {
    clip.masks.push_back(Mask(MaskShape::Rectangle, 5, 6));
    clip.alphaMaskId = 5;
    layer.sourceWidth = width;
    layer.sourceHeight = height;
  }

  void Attach(std::int64_t clipTime = 0) {
    AttachAlphaMask(layer, clip, clipTime, 0, layer.sourceWidth, layer.sourceHeight, device,
                    cache);
  }
};

TEST(AlphaMasksTest, MasksThatCannotBeDrawnFailTheFrameAndDisabledOnesAreLeftOff) {
  struct Case {
    const char* name;
    std::function<void(Masked&)> change;
    std::string error;
    bool masked;
  };
  const std::vector<Case> cases = {
      {"a plain mask", [](Masked&) {}, "", true},
      {"no mask named", [](Masked& m) { m.clip.alphaMaskId = 0; }, "", false},
      {"a missing mask", [](Masked& m) { m.clip.alphaMaskId = 99; },
       "The clip references a missing mask.", false},
      {"switched off", [](Masked& m) { m.clip.masks[0].enabled = false; }, "", false},
      {"an effect with a mask of its own, mask off",
       [](Masked& m) {
         m.clip.alphaMaskId = 0;
         rhv::project::Effect effect;
         effect.enabled = true;
         effect.maskId = 5;
         m.clip.effects.push_back(effect);
       },
       "Per-effect mask rendering is not available in this build.", false},
  };
  for (const Case& c : cases) {
    Masked m;
    c.change(m);
    m.Attach();
    EXPECT_EQ(m.layer.error, c.error) << c.name;
    EXPECT_EQ(m.layer.mask.texture != nullptr, c.masked) << c.name;
  }
}

TEST(AlphaMasksTest, EightKSurfacesGetAMaskAtTheWorkingLimit) {
  Masked m(7680, 4320);
  m.Attach();
  EXPECT_EQ(m.layer.error, "");
  ASSERT_NE(m.layer.mask.texture, nullptr);
  ASSERT_EQ(m.cache.size(), 1u);
  EXPECT_EQ(m.cache[0].rasterWidth, 5461);
  EXPECT_EQ(m.cache[0].rasterHeight, 3072);
}

TEST(AlphaMasksTest, EqualMasksShareOneRasterUntilTheDeviceChanges) {
  Masked m;
  m.Attach();
  const auto* first = m.layer.mask.texture;
  Masked other;
  other.cache = std::move(m.cache);
  other.device = m.device;
  other.Attach();
  EXPECT_EQ(other.layer.mask.texture, first);
  EXPECT_EQ(other.cache.size(), 1u);

  // Another value of the mask is another raster.
  other.clip.masks[0].feather = rhv::project::Curve(4.0);
  other.Attach();
  EXPECT_EQ(other.cache.size(), 2u);

  other.device = crl::ui::GraphicsDevice::Create(true, false, 0);
  other.Attach();
  EXPECT_EQ(other.cache.size(), 1u);
  EXPECT_TRUE(other.layer.error.empty());
}

}  // namespace
}  // namespace rhv::engine
