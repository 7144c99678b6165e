#include "project/commands/transitions/transition_placement.h"

#include <utility>

#include "catalog/transitions/transition_catalog.h"
#include "catalog/transitions/transition_packages.h"
#include "project/records/mixed_string_hash.h"

namespace rhv::project::commands {
namespace {

Transition AtCut(Transition transition, std::int64_t cut, std::int64_t duration,
                 TransitionAlignment alignment) {
  transition.cutPoint = cut;
  transition.duration = duration;
  transition.alignment = alignment;
  return transition;
}

}  // namespace

bool AddTransitionAtCut(Track& track, std::int64_t cut, TransitionType type,
                        std::int64_t duration, TransitionAlignment alignment,
                        std::uint64_t transitionId) {
  return track.PlaceTransition(AtCut(MakeTransition(type, transitionId), cut, duration, alignment));
}

bool AddPackageTransition(Track& track, std::int64_t cut, std::string_view packageId,
                          std::int64_t duration, TransitionAlignment alignment,
                          std::uint64_t transitionId) {
  const BuiltinTransitionPackage* package = FindBuiltinTransition(packageId);
  if (package == nullptr) return false;
  Transition transition =
      AtCut(MakeTransition(kSmartTransition, transitionId), cut, duration, alignment);
  transition.package = package->id;
  transition.packageVersion = package->version;
  transition.packageSeed =
      MixedStringHash(package->id, transitionId, static_cast<std::uint64_t>(cut));
  transition.params = package->params;
  return track.PlaceTransition(std::move(transition));
}

}  // namespace rhv::project::commands
