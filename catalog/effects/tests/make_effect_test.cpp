#include "catalog/effects/make_effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/look_params.h"

namespace rhv::project {
namespace {

// Every parameter of every built-in list: unique names, defaults in range, choices consistent,
// masks naming choices that exist.
TEST(MakeEffect, BuiltinSpecTablesAreWellFormed) {
  int lists = 0;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const auto specs = BuiltinEffectParamSpecs(ToEffectType(v));
    if (specs.empty()) continue;
    ++lists;
    std::set<std::u16string_view> names;
    const EffectParamSpec* gating = nullptr;
    const EffectParamSpec* firstChoice = nullptr;
    for (const EffectParamSpec& spec : specs) {
      EXPECT_FALSE(spec.name.empty()) << v;
      EXPECT_TRUE(names.insert(spec.name).second) << v << " repeats a name";
      EXPECT_LE(spec.minimum, spec.defaultValue) << v;
      EXPECT_LE(spec.defaultValue, spec.maximum) << v;
      EXPECT_GT(spec.step, 0) << v;
      if (spec.kind == ParamSpecKind::Choice) {
        EXPECT_FALSE(spec.choices.empty()) << v;
        EXPECT_EQ(spec.maximum + 1, static_cast<double>(spec.choices.size())) << v;
        if (!firstChoice) firstChoice = &spec;
        if (spec.flags & kParamGating) {
          EXPECT_EQ(gating, nullptr) << v << " has two gating choices";
          gating = &spec;
        }
      } else {
        EXPECT_EQ(spec.flags & kParamGating, 0) << v << " gates with a non-choice";
      }
      EXPECT_EQ(spec.kind == ParamSpecKind::Gradient, spec.gradient != DefaultGradient::None) << v;
    }
    const EffectParamSpec* gate = gating ? gating : firstChoice;
    for (const EffectParamSpec& spec : specs) {
      if (spec.appliesToChoiceMask == 0) continue;
      ASSERT_NE(gate, nullptr) << v << " masks without a choice";
      EXPECT_LT(std::bit_width(spec.appliesToChoiceMask),
                static_cast<int>(gate->choices.size()) + 1)
          << v << " mask names a choice that does not exist";
    }
    EXPECT_EQ(names.count(u"Mix") == 1, EffectTypeHasMix(ToEffectType(v))) << v;
  }
  EXPECT_EQ(lists, 28);
}

// What the definitions say about gating, masks and control mapping reaches the built records.
TEST(MakeEffect, BuiltRecordsKeepGatingMasksAndControlFlags) {
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const auto specs = BuiltinEffectParamSpecs(ToEffectType(v));
    if (specs.empty()) continue;
    const Effect effect = MakeEffect(ToEffectType(v), 0);
    ASSERT_EQ(effect.params.size(), specs.size()) << v;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const EffectParam& p = effect.params[i];
      EXPECT_EQ(p.appliesToChoiceMask, specs[i].appliesToChoiceMask) << v << " " << i;
      EXPECT_EQ(p.gating, (specs[i].flags & kParamGating) != 0) << v << " " << i;
      EXPECT_EQ(p.logarithmic, (specs[i].flags & kParamLogarithmic) != 0) << v << " " << i;
      EXPECT_EQ(p.hue, (specs[i].flags & kParamHue) != 0) << v << " " << i;
      if (specs[i].kind == ParamSpecKind::Hue) {
        EXPECT_TRUE(p.hue) << v << " " << i;
      }
    }
  }
  const Effect look = MakeEffect(ToEffectType(18), 0);
  const auto table = LookParamTable();
  ASSERT_EQ(look.params.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(look.params[i].hue, table[i].hue) << i;
    EXPECT_EQ(look.params[i].appliesToChoiceMask, 0u) << i;
    EXPECT_FALSE(look.params[i].gating) << i;
  }
  EXPECT_TRUE(FindEffectParam(look.params, u"Split Shadow Hue")->hue);
  EXPECT_FALSE(FindEffectParam(look.params, u"Hue Shift")->hue);

  struct Case {
    std::uint32_t type;
    std::u16string_view name;
    std::uint64_t mask;
    bool gating, logarithmic, hue;
  };
  const Case cases[] = {
      {123, u"Shape", 0, true, false, false},    {123, u"Aspect", 3, false, false, false},
      {123, u"Center", 12, false, false, false}, {123, u"Bars", 0, false, false, false},
      {70, u"Fill", 0, true, false, false},      {70, u"Fill Color", 2, false, false, false},
      {124, u"System", 0, true, false, false},   {43, u"Cutoff", 0, false, true, false},
      {44, u"Cutoff", 0, false, true, false},    {42, u"Gain", 0, false, false, false},
      {5, u"Hue", 0, false, false, true},        {5, u"View", 0, false, false, false},
  };
  for (const Case& c : cases) {
    const Effect effect = MakeEffect(ToEffectType(c.type), 0);
    const EffectParam* p = FindEffectParam(effect.params, c.name);
    ASSERT_NE(p, nullptr) << c.type;
    EXPECT_EQ(p->appliesToChoiceMask, c.mask) << c.type;
    EXPECT_EQ(p->gating, c.gating) << c.type;
    EXPECT_EQ(p->logarithmic, c.logarithmic) << c.type;
    EXPECT_EQ(p->hue, c.hue) << c.type;
  }
}

TEST(MakeEffect, LookTableIsWellFormed) {
  const auto table = LookParamTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kLookParamCount));
  std::set<std::u16string_view> names;
  std::set<std::int32_t> ids;
  std::set<std::int32_t> sectionsWithSwitch;
  const std::u16string_view sectionNames[] = {
      u"Basic", u"Tone",     u"Wheels",  u"Color",    u"Gradient", u"Mono", u"Film",    u"Lens",
      u"Focus", u"Halation", u"Streaks", u"Vignette", u"Grain",    u"Age",  u"Creative"};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LookParamRow& row = table[i];
    EXPECT_TRUE(names.insert(row.name).second) << i;
    EXPECT_TRUE(ids.insert(row.id).second) << i;
    if (i <= 87) {
      EXPECT_EQ(row.id, static_cast<std::int32_t>(i));
    }
    EXPECT_GE(row.section, 0);
    EXPECT_LT(row.section, kLookSectionCount);
    EXPECT_LE(row.minimum, row.defaultValue) << i;
    EXPECT_LE(row.defaultValue, row.maximum) << i;
    EXPECT_GT(row.step, 0) << i;
    if (row.hue) {
      EXPECT_TRUE(row.angle) << i;
    }
    if (row.toggle) {
      EXPECT_EQ(row.minimum, 0);
      EXPECT_EQ(row.maximum, 1);
      EXPECT_LT(row.section, 15);
      EXPECT_EQ(row.name, sectionNames[row.section]) << i;
      EXPECT_TRUE(sectionsWithSwitch.insert(row.section).second) << i;
    }
  }
  EXPECT_EQ(sectionsWithSwitch.size(), 15u);
  for (const LookParamRow& row : table) {
    if (row.section == 15) {
      EXPECT_EQ(row.name, u"Intensity");
    }
  }
}

TEST(MakeEffect, EveryTypeGivesAnEnabledUnmaskedEffectAtItsDefaults) {
  for (std::uint32_t v = 0; v <= static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const Effect effect = MakeEffect(ToEffectType(v), 77);
    EXPECT_EQ(effect.id, 77u);
    EXPECT_EQ(static_cast<std::uint32_t>(effect.type), v);
    EXPECT_TRUE(effect.enabled);
    EXPECT_EQ(effect.maskId, 0u);
    EXPECT_FALSE(effect.maskInverted);
    EXPECT_EQ(effect.denoiseProfile, nullptr);
    for (const EffectParam& p : effect.params) {
      EXPECT_TRUE(p.value.keys.empty()) << v;
      EXPECT_EQ(p.value.constant, p.defaultValue) << v;
      if (p.kind == EffectParamKind::Choice) {
        EXPECT_EQ(p.maximum + 1, static_cast<double>(p.options.size())) << v;
      }
    }
  }
  EXPECT_TRUE(MakeEffect(ToEffectType(172), 0).params.empty());
  EXPECT_TRUE(MakeEffect(ToEffectType(0xFFFFFFFFu), 0).params.empty());
}

TEST(MakeEffect, CountsTheNeutralityRuleRelyOn) {
  struct Case {
    std::uint32_t type;
    std::size_t count;
  };
  const Case cases[] = {{0, 5}, {1, 3}, {2, 3}, {3, 6}, {7, 2}, {18, 121}, {41, 14}, {124, 16}};
  for (const Case& c : cases)
    EXPECT_EQ(MakeEffect(ToEffectType(c.type), 0).params.size(), c.count);
}

TEST(MakeEffect, ExamplesOfBuiltParameters) {
  const Effect shutter = MakeEffect(ToEffectType(9), 0);
  const EffectParam* s = FindEffectParam(shutter.params, u"Shutter");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maximum, 5);
  EXPECT_EQ(s->value.constant, 2);
  EXPECT_EQ(s->options[5], u"1 s");

  const Effect blur = MakeEffect(ToEffectType(1), 0);
  EXPECT_EQ(FindEffectParam(blur.params, u"Blurriness"), &blur.params[1]);
  EXPECT_EQ(blur.params[1].unit, u"px");
  EXPECT_TRUE(blur.params[2].toggle);

  const Effect border = MakeEffect(ToEffectType(41), 0);
  const EffectParam* color = FindEffectParam(border.params, u"Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->kind, EffectParamKind::Gradient);
  EXPECT_EQ(color->gradient.colorStops[0].red.constant, 1);

  const Effect look = MakeEffect(ToEffectType(18), 0);
  EXPECT_EQ(look.params[0].name, u"Basic");
  EXPECT_TRUE(look.params[0].toggle);
  EXPECT_EQ(look.params[8].defaultValue, 43.5);
  EXPECT_EQ(look.params[120].name, u"Soften Falloff");

  const Effect chroma = MakeEffect(ToEffectType(5), 0);
  EXPECT_EQ(FindEffectParam(chroma.params, u"Spill Suppression")->name, u"Despill");
}

std::vector<EffectParam> TwoParams(EffectType) {
  return {MakePercentParam(u"Particles", 40), MakeMixParam()};
}
std::vector<EffectParam> OtherParams(EffectType) {
  return {MakeMixParam()};
}

TEST(MakeEffect, FamiliesRegisterTheirLists) {
  // Nothing in this binary registers backdrops, so they stay empty.
  EXPECT_TRUE(MakeEffect(ToEffectType(46), 1).params.empty());
  EXPECT_FALSE(EveryEffectTypeHasDefaults());
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(0), ToEffectType(0), TwoParams));     // built in here
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(172), TwoParams));  // beyond the types
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(40), ToEffectType(39), TwoParams));   // empty span
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(39), nullptr));
  EXPECT_TRUE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(39), TwoParams));
  EXPECT_TRUE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(39), TwoParams));
  EXPECT_FALSE(RegisterEffectDefaults(ToEffectType(39), ToEffectType(40), OtherParams));
  EXPECT_TRUE(MakeEffect(ToEffectType(40), 1).params.empty());
  const Effect particles = MakeEffect(ToEffectType(39), 5);
  ASSERT_EQ(particles.params.size(), 2u);
  EXPECT_EQ(particles.params[0].name, u"Particles");
  EXPECT_FALSE(HasBuiltinEffectDefaults(ToEffectType(39)));
  EXPECT_TRUE(HasBuiltinEffectDefaults(ToEffectType(18)));
}

std::vector<EffectParam> StandInWithItsType(EffectType type) {
  return {MakePercentParam(u"Type", static_cast<double>(type))};
}

// The effect table, not the family library, says which types a family has: the textures are two
// runs of values (31 to 38, 84 and 85), and their neighbours stay with whoever builds them.
TEST(MakeEffect, AFamilyRegistersExactlyTheTypesTheTableGivesIt) {
  EXPECT_FALSE(RegisterFamilyDefaults(EffectFamily::Texture, nullptr));
  EXPECT_FALSE(RegisterFamilyDefaults(EffectFamily::Core, StandInWithItsType));  // built in here
  ASSERT_TRUE(RegisterFamilyDefaults(EffectFamily::Texture, StandInWithItsType));
  EXPECT_TRUE(RegisterFamilyDefaults(EffectFamily::Texture, StandInWithItsType));
  EXPECT_FALSE(RegisterFamilyDefaults(EffectFamily::Texture, OtherParams));
  int built = 0;
  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
    const Effect effect = MakeEffect(ToEffectType(v), 0);
    if (!IsTextureEffect(ToEffectType(v))) continue;
    ++built;
    ASSERT_EQ(effect.params.size(), 1u) << v;
    EXPECT_EQ(effect.params[0].defaultValue, v);
  }
  EXPECT_EQ(built, 10);
  EXPECT_TRUE(MakeEffect(ToEffectType(83), 0).params.empty());
  EXPECT_TRUE(MakeEffect(ToEffectType(86), 0).params.empty());

  // A family one of whose types is taken is refused whole.
  ASSERT_TRUE(RegisterEffectDefaults(ToEffectType(80), ToEffectType(80), OtherParams));
  EXPECT_FALSE(RegisterFamilyDefaults(EffectFamily::Lens, StandInWithItsType));
  EXPECT_TRUE(MakeEffect(ToEffectType(79), 0).params.empty());
}

TEST(MakeEffect, ConcurrentCallsAgree) {
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v) {
        if (MakeEffect(ToEffectType(v), 0).params.size() != BuiltinEffectParamSpecs(ToEffectType(v)).size() &&
            HasBuiltinEffectDefaults(ToEffectType(v)) && v != 18)
          ++mismatches;
      }
    });
  }
  RegisterEffectDefaults(ToEffectType(40), ToEffectType(40), OtherParams);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace rhv::project
