#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

// One texture overlay. Its list is "Blend Mode" and "Opacity" at the row's defaults, then its
// own parameters, then "Ramp Source" and "Gradient" at the row's defaults. The name is the
// effect table's.
struct TextureRow {
  EffectType type;
  std::u16string_view name;
  int blendMode = 0;  // index into BlendModeChoices
  double opacity = 0.0;
  std::span<const EffectParamSpec> ownParams;
  int rampSource = 0;  // index into RampSourceChoices
  DefaultGradient gradient = DefaultGradient::None;
};

inline constexpr int kTextureCount = EffectFamilySize(EffectFamily::Texture);

// Ten rows: types 31..38, then 84 and 85 (row = TextureEffectIndex).
std::span<const TextureRow> TextureTable();
// Null outside the family / for a name no row has (exact comparison).
const TextureRow* FindTextureRow(EffectType type);
const TextureRow* FindTextureRowByName(std::u16string_view name);

// The whole list of a texture type; empty outside the family.
std::vector<EffectParam> TextureEffectParams(EffectType type);

}  // namespace rhv::project
