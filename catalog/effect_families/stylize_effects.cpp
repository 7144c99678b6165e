#include "catalog/effect_families/stylize_effects.h"

#include <array>

#include "catalog/effects/effect_types.h"

namespace rhv::project {
namespace {

constexpr StylizeDefaultsRow StylizeRowOf(std::uint32_t type, double intensity, double scale,
                                          double speed, double chaos, double hue) {
  return {ToEffectType(type), EffectDescriptorName(type), intensity, scale, speed, chaos, hue};
}

// type, intensity, scale, speed, chaos, hue
constexpr std::array<StylizeDefaultsRow, kStylizeCount> kStylizeDefaults{{
    StylizeRowOf(19, 100, 40, 0, 20, 210),
    StylizeRowOf(20, 100, 46, 24, 26, 265),
    StylizeRowOf(21, 90, 52, 16, 55, 32),
    StylizeRowOf(22, 85, 44, 0, 12, 140),
    StylizeRowOf(23, 100, 120, 0, 8, 190),
    StylizeRowOf(24, 90, 44, 40, 45, 300),
    StylizeRowOf(25, 100, 58, 12, 30, 320),
    StylizeRowOf(26, 95, 72, 30, 45, 275),
    StylizeRowOf(27, 95, 66, 26, 40, 20),
    StylizeRowOf(28, 100, 46, 0, 15, 15),
    StylizeRowOf(29, 90, 52, 34, 24, 45),
    StylizeRowOf(30, 90, 70, 28, 35, 195),
}};
static_assert(RowsFollowFamily(kStylizeDefaults, EffectFamily::Stylize));

constexpr std::size_t kStylizeParamCount = 6;
using StylizeSpecs = std::array<EffectParamSpec, kStylizeParamCount>;

constexpr StylizeSpecs SpecsOf(const StylizeDefaultsRow& row) {
  return {
      NumberSpec(u"Intensity", row.intensity, 0, 200, 0.4, kParamPercent),
      NumberSpec(u"Scale", row.scale, 1, 200, 0.4, kParamPercent),
      NumberSpec(u"Speed", row.speed, -200, 200, 0.4, kParamPercent),
      NumberSpec(u"Chaos", row.chaos, 0, 100, 0.3, kParamPercent),
      HueSpec(u"Hue", row.hue),
      MixSpec(),
  };
}

// The lists are made from the rows at compile time, so they exist before any thread asks.
constexpr std::array<StylizeSpecs, kStylizeCount> MakeStylizeSpecs() {
  std::array<StylizeSpecs, kStylizeCount> all{};
  for (std::size_t i = 0; i < kStylizeCount; ++i)
    all[i] = SpecsOf(kStylizeDefaults[i]);
  return all;
}

constexpr std::array<StylizeSpecs, kStylizeCount> kStylizeSpecs = MakeStylizeSpecs();

}  // namespace

std::span<const StylizeDefaultsRow> StylizeDefaultsTable() {
  return kStylizeDefaults;
}

const StylizeDefaultsRow* FindStylizeDefaults(EffectType type) {
  return FindFamilyRow(kStylizeDefaults, EffectFamily::Stylize, type);
}

const StylizeDefaultsRow* FindStylizeDefaultsByName(std::u16string_view name) {
  return FindFamilyRowByName(kStylizeDefaults, name);
}

std::span<const EffectParamSpec> StylizeEffectParamSpecs(EffectType type) {
  const int index = StylizeEffectIndex(type);
  if (index < 0) return {};
  return kStylizeSpecs[static_cast<std::size_t>(index)];
}

std::vector<EffectParam> StylizeEffectParams(EffectType type) {
  return BuildEffectParams(StylizeEffectParamSpecs(type));
}

}  // namespace rhv::project
