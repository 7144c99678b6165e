#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

// The defaults of one stylize effect; every stylize type has the same six parameters and
// differs only in where they start. The name is the effect table's.
struct StylizeDefaultsRow {
  EffectType type;
  std::u16string_view name;
  double intensity = 0.0;
  double scale = 0.0;
  double speed = 0.0;
  double chaos = 0.0;
  double hue = 0.0;
};

inline constexpr int kStylizeCount = EffectFamilySize(EffectFamily::Stylize);

// Twelve rows, types 19..30 in value order (row = type - 19).
std::span<const StylizeDefaultsRow> StylizeDefaultsTable();
// Null outside the family / for a name no row has (exact comparison).
const StylizeDefaultsRow* FindStylizeDefaults(EffectType type);
const StylizeDefaultsRow* FindStylizeDefaultsByName(std::u16string_view name);

// "Intensity", "Scale", "Speed", "Chaos", "Hue", "Mix" at the type's defaults; empty outside
// 19..30.
std::span<const EffectParamSpec> StylizeEffectParamSpecs(EffectType type);
std::vector<EffectParam> StylizeEffectParams(EffectType type);

}  // namespace rhv::project
