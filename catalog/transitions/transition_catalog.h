#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/transitions/transition_packages.h"
#include "catalog/transitions/transition_types.h"
#include "project/records/effect.h"
#include "project/records/transition.h"

namespace rhv::project {

// A transition of the type with the type's default parameters, centred, with the freeze phase
// half way; everything else zero or empty. The caller sets timing, clips and any package.
Transition MakeTransition(TransitionType type, std::uint64_t id);
// The same, under the name the renderer side asks for it by.
inline Transition MakeDefaultTransition(TransitionType type, std::uint64_t id) {
  return MakeTransition(type, id);
}

// The parameters a transition of the type carries: for a Smart Transition those of its package
// (none for an unknown package), otherwise the type's own.
std::vector<EffectParam> TransitionParamsFor(TransitionType type, std::string_view packageId);

// Rebuilds the parameter list after a change of type or package, keeping the value (and, for a
// gradient, the gradient) of every parameter whose name and kind survive. A Smart Transition
// whose package is unknown keeps everything as it was read. True when the list changed.
bool RefreshTransitionParams(Transition& transition);

// The transition's own parameter of exactly that name, or null.
const EffectParam* FindTransitionParam(const Transition& transition, std::u16string_view name);
EffectParam* FindTransitionParam(Transition& transition, std::u16string_view name);

// The parameter's value at the tick; a parameter the transition lacks reads as the default its
// type (or package) defines, and 0 when that has none either.
double TransitionParamValueAt(const Transition& transition, std::u16string_view name,
                              std::int64_t tick);

// The package's name for a Smart Transition with a known package, else the type's name.
std::u16string TransitionDisplayName(const Transition& transition);

}  // namespace rhv::project
