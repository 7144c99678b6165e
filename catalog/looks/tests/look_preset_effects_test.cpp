#include "catalog/looks/look_preset_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/look_params.h"
#include "catalog/effects/make_effect.h"
#include "catalog/looks/look_presets.h"

namespace rhv::project {
namespace {

constexpr EffectType kLook = static_cast<EffectType>(18);

TEST(LookPresetKey, MakesLowerSnakeKeysAndNothingOutsideTheCatalogue) {
  EXPECT_EQ(LookPresetKey(0), "teal_and_orange");
  EXPECT_EQ(LookPresetSlug(0), "teal_and_orange");
  EXPECT_EQ(LookPresetKey(146), "security_camera_from_hell");
  EXPECT_EQ(LookPresetKey(155), "cloudlight_400");
  EXPECT_EQ(LookPresetKey(-1), "");
  EXPECT_EQ(LookPresetKey(static_cast<std::int32_t>(LookPresets().size())), "");
}

TEST(LookPresetKey, RuleKeepsDoubleSpacesAndMultiByteLetters) {
  const std::pair<std::u16string_view, std::string_view> cases[] = {
      {u"A  B", "a__b"},
      {u"Caf\u00e9 NOIR", "caf\xc3\xa9_noir"},
      {u"Z9 x", "z9_x"},
      {u"", ""},
  };
  for (const auto& [name, key] : cases)
    EXPECT_EQ(look_detail::KeyFromName(name), key);
}

TEST(FindLookPreset, ResolvesEveryKeyAndNothingElse) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(LookPresets().size()); ++i)
    EXPECT_EQ(FindLookPreset(LookPresetKey(i)), i);
  EXPECT_EQ(FindLookPreset(""), -1);
  EXPECT_EQ(FindLookPreset("Teal_and_Orange"), -1);
  EXPECT_EQ(FindLookPreset("teal and orange"), -1);
  EXPECT_EQ(FindLookPreset("teal_and_orange_"), -1);
  EXPECT_EQ(FindLookPreset("after_hours"), 43);
  EXPECT_EQ(FindLookPreset("after_hours_1984"), 165);
}

TEST(MakeLookPresetEffect, MonoChangesOnlyItsTwoParameters) {
  const std::optional<Effect> effect = MakeLookPresetEffect(u"Mono", 42);
  ASSERT_TRUE(effect.has_value());
  EXPECT_EQ(effect->id, 42u);
  EXPECT_EQ(effect->type, kLook);
  EXPECT_TRUE(effect->enabled);
  const auto table = LookParamTable();
  ASSERT_EQ(effect->params.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const EffectParam& param = effect->params[i];
    EXPECT_TRUE(param.value.keys.empty());
    double expected = table[i].defaultValue;
    if (table[i].name == u"Monochrome") expected = 100;
    if (table[i].name == u"Print Contrast") expected = 8;
    EXPECT_EQ(param.value.constant, expected) << i;
  }
}

TEST(MakeLookPresetEffect, NamesAreExact) {
  EXPECT_FALSE(MakeLookPresetEffect(u"mono", 1).has_value());
  EXPECT_FALSE(MakeLookPresetEffect(u"Mono ", 1).has_value());
  EXPECT_FALSE(MakeLookPresetEffect(u"", 1).has_value());
}

TEST(IdentifyLookPreset, RecognisesEveryLookItMade) {
  const std::vector<LookPreset>& looks = LookPresets();
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const std::optional<Effect> effect = MakeLookPresetEffect(looks[i].name, 7);
    ASSERT_TRUE(effect.has_value());
    EXPECT_EQ(IdentifyLookPreset(*effect), static_cast<std::int32_t>(i));
    EXPECT_EQ(FindMatchingLookPreset(*effect), static_cast<std::int32_t>(i));
  }
}

TEST(IdentifyLookPreset, AnyDepartureLosesTheLook) {
  const Effect base = *MakeLookPresetEffect(u"Teal and Orange", 3);
  ASSERT_EQ(IdentifyLookPreset(base), 0);
  {
    Effect changed = base;
    changed.FindParam(u"Contrast")->value.constant = 7;
    EXPECT_EQ(IdentifyLookPreset(changed), -1);
  }
  {
    Effect keyed = base;
    keyed.FindParam(u"Contrast")->value.SetKeyValue(0, 6, Interpolation::Linear);
    EXPECT_EQ(IdentifyLookPreset(keyed), -1);
  }
  {
    Effect nan = base;
    nan.FindParam(u"Contrast")->value.constant = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(IdentifyLookPreset(nan), -1);
  }
  {
    Effect renamed = base;
    renamed.params[1].name = u"Exposure Value";
    EXPECT_EQ(IdentifyLookPreset(renamed), -1);
  }
  {
    Effect shorter = base;
    shorter.params.pop_back();
    EXPECT_EQ(IdentifyLookPreset(shorter), -1);
  }
  {
    Effect other = base;
    other.type = static_cast<EffectType>(2);
    EXPECT_EQ(IdentifyLookPreset(other), -1);
  }
  EXPECT_EQ(IdentifyLookPreset(MakeEffect(kLook, 1)), -1);  // all defaults is no look
}

TEST(IdentifyLookPreset, ChangingBackToAnotherLooksValuesFindsThatLook) {
  Effect effect = *MakeLookPresetEffect(u"Mono", 3);
  effect.FindParam(u"Print Contrast")->value.constant = 0;
  EXPECT_EQ(IdentifyLookPreset(effect), -1);
  effect = *MakeLookPresetEffect(u"Home Computer Color", 3);
  EXPECT_EQ(IdentifyLookPreset(effect), 170);
}

Effect EffectOf(int type, std::uint64_t id) {
  return MakeEffect(static_cast<EffectType>(type), id);
}

void ExpectStageOrder(const std::vector<Effect>& effects) {
  for (std::size_t i = 1; i < effects.size(); ++i)
    EXPECT_LE(EffectTypeCategory(effects[i - 1].type), EffectTypeCategory(effects[i].type));
}

TEST(SetLookEffect, KeepsTheFirstLooksIdAndMask) {
  std::vector<Effect> effects;
  effects.push_back(EffectOf(0, 1));
  Effect first = EffectOf(18, 5);
  first.maskId = 9;
  first.maskInverted = true;
  effects.push_back(first);
  effects.push_back(EffectOf(18, 7));
  effects.push_back(EffectOf(42, 8));
  Effect look = *MakeLookPresetEffect(u"Punch", 100);
  look.enabled = false;
  SetLookEffect(effects, look);
  int looks = 0;
  for (const Effect& effect : effects) {
    if (effect.type != kLook) continue;
    ++looks;
    EXPECT_EQ(effect.id, 5u);
    EXPECT_EQ(effect.maskId, 9u);
    EXPECT_TRUE(effect.maskInverted);
    EXPECT_TRUE(effect.enabled);
    EXPECT_EQ(IdentifyLookPreset(effect), 51);
  }
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(effects.size(), 3u);
  ExpectStageOrder(effects);
}

TEST(SetLookEffect, WithoutAnOldLookKeepsTheNewId) {
  std::vector<Effect> effects;
  effects.push_back(EffectOf(0, 1));
  effects.push_back(EffectOf(42, 2));
  SetLookEffect(effects, *MakeLookPresetEffect(u"Vivid", 100));
  ASSERT_EQ(effects.size(), 3u);
  ExpectStageOrder(effects);
  const auto it =
      std::find_if(effects.begin(), effects.end(), [](const Effect& e) { return e.type == kLook; });
  ASSERT_NE(it, effects.end());
  EXPECT_EQ(it->id, 100u);
  EXPECT_EQ(it->maskId, 0u);
}

TEST(SetLookEffect, AnOldLookWithoutIdLeavesTheNewId) {
  std::vector<Effect> effects;
  effects.push_back(EffectOf(18, 0));
  SetLookEffect(effects, *MakeLookPresetEffect(u"Vivid", 100));
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].id, 100u);
}

TEST(RemoveLookEffects, RemovesOnlyLooksInOrder) {
  std::vector<Effect> effects;
  effects.push_back(EffectOf(18, 1));
  effects.push_back(EffectOf(0, 2));
  effects.push_back(EffectOf(18, 3));
  effects.push_back(EffectOf(42, 4));
  EXPECT_EQ(RemoveLookEffects(effects), 2u);
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[0].id, 2u);
  EXPECT_EQ(effects[1].id, 4u);
  EXPECT_EQ(RemoveLookEffects(effects), 0u);
}

}  // namespace
}  // namespace rhv::project
