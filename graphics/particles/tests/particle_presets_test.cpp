#include "graphics/particles/particle_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/effect_families/particle_effects.h"
#include "catalog/effects/make_effect.h"
#include "graphics/particles/particle_settings.h"
#include "project/captions/effect_param_equality.h"

namespace rhv::project {
namespace {

// MakeEffect builds the Particle System from the family's list once the program registers it.
const bool kFamiliesRegistered = RegisterEffectFamilyDefaults();

TEST(ParticlePresetsTest, SummariesListEveryPresetInOrder) {
  ASSERT_TRUE(kFamiliesRegistered);
  const std::vector<ParticlePresetSummary>& summaries = ParticlePresetSummaries();
  ASSERT_EQ(summaries.size(), 28u);
  EXPECT_EQ(summaries[0].name, u"Snow");
  EXPECT_EQ(summaries[0].category, u"Weather");
  EXPECT_EQ(summaries[0].keywords, u"winter flakes falling white");
  EXPECT_EQ(summaries[10].name, u"Magic Burst");
  EXPECT_EQ(summaries[13].name, u"Blizzard");
  EXPECT_EQ(summaries[27].name, u"Stardust");
  EXPECT_EQ(summaries[27].category, u"Space");
  EXPECT_EQ(summaries[27].description, u"A slow field of distant points fading in and out");
  std::set<std::u16string> names;
  for (const ParticlePresetSummary& s : summaries) EXPECT_TRUE(names.insert(s.name).second);
}

TEST(ParticlePresetsTest, EveryPresetBuildsFromKnownParametersAndMatchesItself) {
  const std::vector<ParticlePreset>& table = ParticlePresetTable();
  const std::vector<EffectParam> defaults = ParticleSystemParams();
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    for (const auto& [name, value] : table[i].values)
      EXPECT_NE(FindEffectParam(defaults, name), nullptr);
    ASSERT_TRUE(table[i].makeColor);
    const Effect effect = MakeParticlePresetParameters(static_cast<std::int32_t>(i), 77);
    EXPECT_EQ(effect.id, 77u);
    for (const auto& [name, value] : table[i].values)
      EXPECT_EQ(FindEffectParam(effect.params, name)->value.constant, value);
    EXPECT_EQ(MatchParticlePreset(effect), static_cast<std::int32_t>(i));
  }
}

TEST(ParticlePresetsTest, MagicBurst) {
  const Effect effect = MakeParticlePresetParameters(10, 1);
  const ParticleSettings s = ResolveParticleSettings(effect, 0);
  EXPECT_EQ(s.emitMode, 2);
  EXPECT_EQ(s.emitter, 3);
  EXPECT_EQ(s.radial, 1.0);
  const Gradient& ramp = FindEffectParam(effect.params, u"Color")->gradient;
  EXPECT_EQ(ramp.colorStops.size(), 3u);
  EXPECT_EQ(ramp.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ramp.colorStops[1].offset.constant, 45);
  EXPECT_EQ(ramp.colorStops[1].green.constant, 0.55);
}

TEST(ParticlePresetsTest, AnIndexOutsideTheTableGivesTheDefaultEffect) {
  for (std::int32_t index : {28, -1, 1000}) {
    const Effect effect = MakeParticlePresetParameters(index, 5);
    const Effect plain = MakeEffect(kParticleSystemEffectType, 5);
    ASSERT_EQ(effect.params.size(), plain.params.size());
    for (std::size_t i = 0; i < plain.params.size(); ++i)
      EXPECT_TRUE(EffectParamsEqual(effect.params[i], plain.params[i])) << index;
    EXPECT_EQ(ResolveParticleSettings(effect, 0).count, 220);
  }
}

TEST(ParticlePresetsTest, MatchingIsExact) {
  // Blizzard shares Snow's ramp but not its values.
  EXPECT_EQ(MatchParticlePreset(MakeParticlePresetParameters(13, 9)), 13);

  // A key at the parameter's own value changes nothing visible but ends the match.
  Effect keyed = MakeParticlePresetParameters(5, 1);
  Curve& speed = FindEffectParam(keyed.params, u"Speed")->value;
  speed.SetKeyValue(0, speed.constant, Interpolation::Linear);
  EXPECT_EQ(MatchParticlePreset(keyed), -1);

  Effect other = MakeParticlePresetParameters(5, 1);
  other.type = EffectType{38};
  EXPECT_EQ(MatchParticlePreset(other), -1);
  Effect shorter = MakeParticlePresetParameters(5, 1);
  shorter.params.pop_back();
  EXPECT_EQ(MatchParticlePreset(shorter), -1);
}

TEST(ParticlePresetsTest, FirstUseFromManyThreadsBuildsOneTable) {
  std::vector<const void*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      seen[i] = i % 2 ? static_cast<const void*>(&ParticlePresetSummaries())
                      : static_cast<const void*>(&ParticlePresetTable());
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);
}

}  // namespace
}  // namespace rhv::project
