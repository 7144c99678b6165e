#include "catalog/transitions/transition_catalog.h"

#include "project/clips/saturating.h"

namespace rhv::project {
namespace {

using clip_detail::SaturatingSub;

// The defaults of each type's parameters; none are listed yet, so every type starts bare.
std::vector<EffectParam> DefaultTransitionParams(std::int32_t /*type*/) {
  return {};
}

const std::vector<BuiltinTransitionPackage>& BuiltinTransitionPackages() {
  static const std::vector<BuiltinTransitionPackage> packages;
  return packages;
}

}  // namespace

Transition MakeTransition(std::int32_t type, std::uint64_t id) {
  Transition transition;
  transition.id = id;
  transition.type = type;
  transition.params = DefaultTransitionParams(type);
  transition.freezePhase = 0.5;
  transition.alignment = TransitionAlignment::Centered;
  return transition;
}

std::int64_t TransitionStart(const Transition& transition) {
  switch (transition.alignment) {
    case TransitionAlignment::StartAtCut:
      return transition.cutPoint;
    case TransitionAlignment::EndAtCut:
      return SaturatingSub(transition.cutPoint, transition.duration);
    default:
      // Division truncates toward zero, also for a negative duration from a file.
      return SaturatingSub(transition.cutPoint, transition.duration / 2);
  }
}

const BuiltinTransitionPackage* FindBuiltinTransition(std::string_view packageId) {
  for (const BuiltinTransitionPackage& package : BuiltinTransitionPackages()) {
    if (package.id == packageId) return &package;
  }
  return nullptr;
}

}  // namespace rhv::project
