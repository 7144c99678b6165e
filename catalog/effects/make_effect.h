#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

// A new enabled effect of the type with every parameter at its default, no mask and no denoise
// profile. Never fails: a type whose list nobody provides (values beyond 171, or a family whose
// builder is not registered yet) gets no parameters. Any thread.
Effect MakeEffect(EffectType type, std::uint64_t id);

// The parameter list of a family that lives in a higher catalogue library (stylize, texture,
// lens, Post FX, backdrops, particles, music visualization, captions).
using EffectParamsBuilder = std::vector<EffectParam> (*)(EffectType type);

// Makes MakeEffect build the types first..last with the builder. Refused (false) for an empty or
// out-of-range span, a null builder, or when any type in it already has a list here or another
// builder; registering the same builder again is accepted. Safe against concurrent MakeEffect.
bool RegisterEffectDefaults(EffectType first, EffectType last, EffectParamsBuilder builder);

enum class EffectFamily : std::int32_t;  // effect_descriptors.h

// The same for every type of a family as the effect table lists them, all or none; what a
// family library registers.
bool RegisterFamilyDefaults(EffectFamily family, EffectParamsBuilder builder);

// True for the types whose lists this library defines itself (so they cannot be registered).
bool HasBuiltinEffectDefaults(EffectType type);

// True when every type of the effect table has its list: built in here or registered by its
// family's library. A family that the program forgets to register makes this false.
bool EveryEffectTypeHasDefaults();

// The built-in lists as data, for the catalogue checks: the specs of one type, empty for the
// Look (see LookParamTable) and for types this library does not define.
std::span<const EffectParamSpec> BuiltinEffectParamSpecs(EffectType type);

}  // namespace rhv::project
