#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalog/transitions/transition_packages.h"
#include "catalog/transitions/transition_types.h"
#include "project/records/transition.h"

namespace rhv::project {

// The package that draws a transition of an older type at one time, with one value per
// package parameter in the package's order; no package and no values when the type has none.
struct PackageValues {
  const TransitionPackage* package = nullptr;  // not owned; lives for the process
  std::vector<float> values;
};

// Fill a fresh record with the renderer package of the six camera-move types ("builtinKinetic")
// or of the three 3D types ("builtinSpatial").
void MakeBuiltinKineticPackage(TransitionPackage& package);
void MakeBuiltinSpatialPackage(TransitionPackage& package);

// The catalogue first, then the two renderer packages; null for an empty or unknown id. Only
// the renderer resolves ids this way: a transition's own package is looked up in the catalogue.
const TransitionPackage* FindTransitionPackage(std::string_view packageId);

// The package and values that draw a transition of a type other than 57 at the tick. A null
// transition reads the type's defaults. Reads only what it is given, so render workers may call
// it at once on their own snapshots.
PackageValues LegacyTransitionPackage(TransitionType type, const Transition* transition,
                                      std::int64_t tick);

}  // namespace rhv::project
