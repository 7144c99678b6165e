#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/effect.h"
#include "project/records/transition.h"

namespace rhv::project {

// A built-in transition package: drawn by type 57 with its own parameters.
struct BuiltinTransitionPackage {
  std::string id;
  std::int32_t version = 0;
  std::vector<EffectParam> params;  // defaults
};

// A transition of the type with the catalogue's default parameters, centred, with the
// freeze phase half way; everything else zero or empty.
Transition MakeTransition(std::int32_t type, std::uint64_t id);

// The first tick the transition covers. Saturates at the ends of the tick range, so a cut
// and a duration read from a file cannot wrap round.
std::int64_t TransitionStart(const Transition& transition);

// The package with that id, or null.
const BuiltinTransitionPackage* FindBuiltinTransition(std::string_view packageId);

}  // namespace rhv::project
