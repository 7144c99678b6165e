#include "catalog/effect_families/stylize_effects.h"

#include <array>

#include "catalog/effects/effect_types.h"

namespace rhv::project {
namespace {

constexpr std::array<StylizeDefaultsRow, kStylizeCount> kStylizeDefaults{{
    {ToEffectType(19), u"Cel Shade", 100, 40, 0, 20, 210},
    {ToEffectType(20), u"Ink Bleed", 100, 46, 24, 26, 265},
    {ToEffectType(21), u"Paint Drip", 90, 52, 16, 55, 32},
    {ToEffectType(22), u"CRT Scanlines", 85, 44, 0, 12, 140},
    {ToEffectType(23), u"Pixel Grid", 100, 120, 0, 8, 190},
    {ToEffectType(24), u"Signal Tear", 90, 44, 40, 45, 300},
    {ToEffectType(25), u"Neon Edge", 100, 58, 12, 30, 320},
    {ToEffectType(26), u"Plasma Bloom", 95, 72, 30, 45, 275},
    {ToEffectType(27), u"Prism Spin", 95, 66, 26, 40, 20},
    {ToEffectType(28), u"Thermal Scan", 100, 46, 0, 15, 15},
    {ToEffectType(29), u"Heat Shimmer", 90, 52, 34, 24, 45},
    {ToEffectType(30), u"X-Ray Pulse", 90, 70, 28, 35, 195},
}};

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
constexpr std::array<StylizeSpecs, kStylizeCount> MakeAllSpecs() {
  std::array<StylizeSpecs, kStylizeCount> all{};
  for (std::size_t i = 0; i < kStylizeCount; ++i)
    all[i] = SpecsOf(kStylizeDefaults[i]);
  return all;
}

constexpr std::array<StylizeSpecs, kStylizeCount> kStylizeSpecs = MakeAllSpecs();

}  // namespace

std::span<const StylizeDefaultsRow> StylizeDefaultsTable() {
  return kStylizeDefaults;
}

const StylizeDefaultsRow* FindStylizeDefaults(EffectType type) {
  const int index = StylizeEffectIndex(type);
  return index < 0 ? nullptr : &kStylizeDefaults[static_cast<std::size_t>(index)];
}

const StylizeDefaultsRow* FindStylizeDefaultsByName(std::u16string_view name) {
  for (const StylizeDefaultsRow& row : kStylizeDefaults) {
    if (row.name == name) return &row;
  }
  return nullptr;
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
