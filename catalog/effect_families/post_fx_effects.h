#pragma once

#include <span>
#include <vector>

#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

// The definitions of a Post FX type, made from its row of the Post FX table: "Amount", one
// parameter per used spec of the row, "Mix". Built once on first use; readable from any thread.
// Empty outside 93..122.
std::span<const EffectParamSpec> PostFxEffectParamSpecs(EffectType type);
std::vector<EffectParam> PostFxEffectParams(EffectType type);

// "Reinhard", "Filmic", "Soft Clip": the choices of Tone Map's "Curve".
std::span<const std::u16string_view> ToneMapCurveChoices();

}  // namespace rhv::project
