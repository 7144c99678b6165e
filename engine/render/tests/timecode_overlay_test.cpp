#include "engine/render/timecode_overlay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "gpu/device/graphics_device.h"
#include "project/clips/testing/timeline_units.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::kSecond;

// A media layer whose clip carries one Timecode effect.
struct Burned {
  ProgramLayer layer;
  TimecodeFrame frame;

  Burned() {
    rhv::project::Effect effect = rhv::project::MakeEffect(rhv::project::EffectType{12}, 31);
    layer.clip.effects.push_back(effect);
    layer.media.frameRate = {25, 1};
    frame.planRate = {25, 1};
    frame.planTime = 2 * kSecond;
    frame.clipTime = kSecond;
    frame.sourceTime = 10 * kSecond;
  }
  void Set(std::u16string_view name, double value) {
    rhv::project::EffectParam* param = layer.clip.effects[0].FindParam(name);
    ASSERT_NE(param, nullptr) << std::string(name.begin(), name.end());
    param->value.constant = value;
  }
};

TEST(TimecodeOverlayTest, TheFieldOffsetAndRatesChooseTheText) {
  struct Case {
    const char* name;
    std::function<void(Burned&)> change;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"sequence time", [](Burned&) {}, u"00:00:02:00"},
      {"clip time", [](Burned& b) { b.Set(u"Field", 1); }, u"00:00:01:00"},
      {"source time", [](Burned& b) { b.Set(u"Field", 2); }, u"00:00:10:00"},
      {"source time of media without a rate counts at the plan's",
       [](Burned& b) {
         b.Set(u"Field", 2);
         b.layer.media.frameRate = {0, 1};
         b.frame.planRate = {50, 1};
       },
       u"00:00:10:00"},
      {"a plan without a rate counts 24 a second",
       [](Burned& b) {
         b.frame.planRate = {0, 0};
         b.frame.planTime = kSecond + kSecond / 2;
       },
       u"00:00:01:12"},
      {"offset in frames", [](Burned& b) { b.Set(u"Offset", 3); }, u"00:00:02:03"},
      {"frame numbers", [](Burned& b) { b.Set(u"Format", 1); }, u"50"},
  };
  for (const Case& c : cases) {
    Burned b;
    c.change(b);
    EXPECT_EQ(TimecodeText(b.layer.clip.effects[0], b.layer, b.frame), c.text) << c.name;
  }
}

TEST(TimecodeOverlayTest, TheOverlayIsCachedAndAFailedRasterFailsOnlyExactFrames) {
  Burned b;
  rhv::gfx::CompositeLayer layer;
  layer.sourceWidth = 640;
  layer.sourceHeight = 360;
  TitleRasterCache cache;

  // Without a device nothing can be rasterised.
  rhv::gfx::TitleRasterizer offline;
  AttachTimecodeOverlay(layer, b.layer, b.frame, offline, cache);
  EXPECT_EQ(layer.stamp.texture, nullptr);
  EXPECT_TRUE(layer.error.empty());
  b.frame.exact = true;
  AttachTimecodeOverlay(layer, b.layer, b.frame, offline, cache);
  EXPECT_EQ(layer.stamp.texture, nullptr);
  EXPECT_EQ(layer.error.rfind("The Timecode overlay could not be drawn", 0), 0u) << layer.error;
  EXPECT_TRUE(cache.empty());

  rhv::gfx::TitleRasterizer titles;
  titles.SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, false, 0));
  rhv::gfx::CompositeLayer drawn;
  drawn.sourceWidth = 640;
  drawn.sourceHeight = 360;
  AttachTimecodeOverlay(drawn, b.layer, b.frame, titles, cache);
  ASSERT_NE(drawn.stamp.texture, nullptr);
  EXPECT_TRUE(drawn.error.empty());
  EXPECT_GT(drawn.stampWidth, 0);
  const auto* first = drawn.stamp.texture;
  AttachTimecodeOverlay(drawn, b.layer, b.frame, titles, cache);
  EXPECT_EQ(drawn.stamp.texture, first);
  EXPECT_EQ(cache.size(), 1u);
  b.frame.planTime += kSecond;
  AttachTimecodeOverlay(drawn, b.layer, b.frame, titles, cache);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_NE(cache.begin()->second.key, 0u);
}

}  // namespace
}  // namespace rhv::engine
