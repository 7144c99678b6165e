#include "engine/effects/effect_blocks.h"

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/effects/effect_slots.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

using rhv::gfx::EffectBlock;
using rhv::project::EffectSlot;

constexpr std::int64_t kMillisecond = 254016000;

rhv::project::Effect MakeTyped(std::int32_t type, std::uint64_t id = 0) {
  rhv::project::Effect effect;
  effect.id = id;
  effect.type = rhv::project::EffectType{type};
  return effect;
}

void AddParam(rhv::project::Effect& effect, std::u16string_view name, double value) {
  rhv::project::EffectParam& param = effect.params.emplace_back();
  param.name = std::u16string(name);
  param.value.constant = value;
}

std::vector<EffectBlock> Pack(const std::vector<rhv::project::Effect>& effects,
                              EffectBlockOptions options = {},
                              std::optional<rhv::project::Effect> extra = std::nullopt,
                              std::int64_t sequenceTick = 0) {
  rhv::project::Clip clip;
  clip.effects = effects;
  const EffectBlockFrame frame{0, 1920, 1080, 0, sequenceTick};
  return BuildEffectBlocks(clip, ProgramLayer{}, frame, extra, options);
}

template <typename T>
T At(const EffectBlock& block, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&block) + offset, sizeof value);
  return value;
}

TEST(EffectBlocksTest, AResetBlockHoldsTheDefaultsAtTheirOffsets) {
  EffectBlock block;
  block.kind = 9;
  block.p[3] = 7.0f;
  block.gradient.colorStopCount = 4;
  rhv::gfx::ResetEffectBlock(block);
  EXPECT_EQ(At<std::int32_t>(block, 0), 2);
  EXPECT_EQ(At<float>(block, 4 + 4 * 3), 0.0f);
  EXPECT_EQ(At<float>(block, 380), 100.0f);
  EXPECT_EQ(At<std::int32_t>(block, 524), 2);
  EXPECT_EQ(At<std::uint8_t>(block, 528), 0);
  EXPECT_EQ(At<std::uint8_t>(block, 529), 1);
  EXPECT_EQ(At<float>(block, 536), 50.0f);
  EXPECT_EQ(At<float>(block, 544), 100.0f);
  EXPECT_EQ(At<std::int32_t>(block, 552), 0);
  EXPECT_EQ(At<float>(block, 560 + 16), 50.0f);  // the first colour stop's midpoint
  EXPECT_EQ(At<float>(block, 944 + 4), 1.0f);    // the first opacity stop's opacity
  EXPECT_EQ(At<std::int32_t>(block, 1200), 0);
}

// Every family's named values land in the slots its program reads, next to the family index.
TEST(EffectBlocksTest, EveryFamilyFillsItsSlots) {
  struct Family {
    std::int32_t type;
    std::int32_t kind;
    std::optional<float> index;  // p0, where the program picks the member by it
    std::span<const EffectSlot> slots;
  };
  std::vector<Family> families = {
      {0, 0, {}, rhv::project::kTransformSlots},
      {1, 1, {}, rhv::project::kGaussianBlurSlots},
      {2, 2, {}, rhv::project::kBrightnessContrastSlots},
      {3, 3, {}, rhv::project::kColorAdjustSlots},
      {6, 6, {}, rhv::project::kDropShadowSlots},
      {7, 7, {}, rhv::project::kSharpenSlots},
      {8, 0, {}, rhv::project::kStabilizeSlots},
      {13, 11, 0.0f, rhv::project::kVhsSlots},
      {14, 11, 1.0f, rhv::project::kOldFilmSlots},
      {15, 11, 2.0f, rhv::project::kFilmBurnSlots},
      {16, 11, 3.0f, rhv::project::kNightScopeSlots},
      {17, 11, 4.0f, rhv::project::kToyCameraSlots},
      {79, 16, 0.0f, rhv::project::kAnamorphicSlots},
      {80, 16, 1.0f, rhv::project::kSwirlLensSlots},
      {81, 16, 2.0f, rhv::project::kMistFilterSlots},
      {82, 16, 3.0f, rhv::project::kOldGlassSlots},
      {83, 16, 4.0f, rhv::project::kTiltShiftSlots},
      {124, 48, {}, rhv::project::kAnalogTvSlots},
  };
  for (std::int32_t type = 19; type <= 30; ++type) {
    families.push_back({type, 9, static_cast<float>(type - 19), rhv::project::kStylizeSlots});
  }
  for (std::int32_t type = 93; type <= 122; ++type) {
    families.push_back(
        {type, type - 76, {}, rhv::project::PostFxSlots(static_cast<std::size_t>(type - 93))});
  }
  for (const Family& family : families) {
    SCOPED_TRACE(family.type);
    rhv::project::Effect effect = MakeTyped(family.type);
    for (const EffectSlot& slot : family.slots) AddParam(effect, slot.param, 10.0 + slot.slot);
    const std::vector<EffectBlock> blocks = Pack({effect});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, family.kind);
    if (family.index) {
      EXPECT_EQ(blocks[0].p[0], *family.index);
    }
    for (const EffectSlot& slot : family.slots) {
      EXPECT_EQ(blocks[0].p[slot.slot], 10.0f + slot.slot) << std::string(slot.param.begin(),
                                                                          slot.param.end());
    }
  }
}

TEST(EffectBlocksTest, SpecialSlotsFollowTheirOwnRules) {
  rhv::project::Effect bloom = MakeTyped(93);
  for (const char16_t* name : {u"Amount", u"Radius", u"Threshold", u"Knee", u"Warmth"}) {
    AddParam(bloom, name, static_cast<double>(bloom.params.size() + 1));
  }
  EXPECT_EQ(Pack({bloom})[0].p[4], 5.0f);  // "Warmth" in p4
  const EffectBlock shake = Pack({MakeTyped(115)}, {}, std::nullopt, 3 * crl::kTicksPerSecond)[0];
  EXPECT_EQ(shake.p[6], 3.0f);
  EXPECT_EQ(Pack({MakeTyped(19)}, {}, std::nullopt, 4096 * kMillisecond)[0].p[6], 0.0f);
  EXPECT_FLOAT_EQ(Pack({MakeTyped(19)}, {}, std::nullopt, -kMillisecond)[0].p[6], -0.001f);

  rhv::project::Effect aperture = MakeTyped(123);
  AddParam(aperture, u"Shape", 2.7);
  AddParam(aperture, u"Bars", 0.5);
  EXPECT_EQ(Pack({aperture})[0].p[0], 6.0f);
  aperture.params[0].value.constant = -1;
  aperture.params[1].value.constant = 0;
  EXPECT_EQ(Pack({aperture})[0].p[0], 0.0f);

  rhv::project::Effect key = MakeTyped(5);
  AddParam(key, u"View", 2);
  EXPECT_EQ(Pack({key})[0].p[5], 0.0f);
  EXPECT_EQ(Pack({key}, {1, 0})[0].p[5], 2.0f);

  const EffectBlock timecode = Pack({MakeTyped(12)})[0];
  EXPECT_EQ(timecode.kind, 12);
  EXPECT_GT(timecode.p[2], 0.0f);  // a box of some width
}

TEST(EffectBlocksTest, MixIsClampedAndDefaultsByFamily) {
  struct Case {
    std::int32_t type;
    std::optional<double> mix;
    float expected;
  };
  for (const Case c : {Case{19, {}, 0}, Case{93, {}, 0}, Case{79, {}, 0}, Case{13, {}, 0},
                       Case{123, {}, 0}, Case{124, {}, 0}, Case{0, {}, 100}, Case{1, {}, 100},
                       Case{4, {}, 100}, Case{6, {}, 100}, Case{7, {}, 100}, Case{12, {}, 100},
                       Case{1, 150, 100}, Case{1, -5, 0}, Case{19, 40, 40}}) {
    SCOPED_TRACE(c.type);
    rhv::project::Effect effect = MakeTyped(c.type);
    if (c.mix) AddParam(effect, u"Mix", *c.mix);
    EXPECT_EQ(Pack({effect})[0].p[94], c.expected);
  }
}

TEST(EffectBlocksTest, ListRulesCountOnlyEnabledEffects) {
  std::vector<rhv::project::Effect> visualizations(6, MakeTyped(40));
  visualizations[2].enabled = false;
  std::vector<EffectBlock> blocks = Pack(visualizations);
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].p[0], static_cast<float>(i));

  EXPECT_EQ(Pack({MakeTyped(12), MakeTyped(12)}).size(), 1u);
  std::vector<rhv::project::Effect> timecodes{MakeTyped(12), MakeTyped(12)};
  timecodes[0].enabled = false;
  EXPECT_EQ(Pack(timecodes).size(), 1u);

  // An effect on trial goes after them; it changes neither rule.
  blocks = Pack({MakeTyped(40), MakeTyped(12)}, {}, MakeTyped(1));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].p[0], 0.0f);
  EXPECT_EQ(blocks[1].kind, 12);
  EXPECT_EQ(blocks[2].kind, 1);

  blocks = Pack({MakeTyped(1, 5), MakeTyped(2, 6), MakeTyped(41, 7), MakeTyped(42, 8)}, {0, 5});
  ASSERT_EQ(blocks.size(), 1u);  // the omitted one, the border and the audio effect go
  EXPECT_EQ(blocks[0].kind, 2);
  EXPECT_EQ(Pack({MakeTyped(1, 0)}, {0, 0}).size(), 1u);
}

}  // namespace
}  // namespace rhv::engine
