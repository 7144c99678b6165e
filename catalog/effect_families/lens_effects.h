#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

// One lens effect and its parameter definitions in display order; the name is the effect
// table's.
struct LensRow {
  EffectType type;
  std::u16string_view name;
  std::span<const EffectParamSpec> params;
};

inline constexpr int kLensCount = EffectFamilySize(EffectFamily::Lens);

// Five rows, types 79..83 in value order.
std::span<const LensRow> LensTable();
// Null outside the family / for a name no row has (exact comparison).
const LensRow* FindLensRow(EffectType type);
const LensRow* FindLensRowByName(std::u16string_view name);

// Empty outside 79..83.
std::span<const EffectParamSpec> LensEffectParamSpecs(EffectType type);
std::vector<EffectParam> LensEffectParams(EffectType type);

}  // namespace rhv::project
