#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/transitions/transition_types.h"
#include "project/records/effect.h"

namespace rhv::project {

// Render features a package's GPU program may use; a plan that uses an undeclared one is
// refused.
inline constexpr std::uint32_t kPackageDepth = 1;
inline constexpr std::uint32_t kPackageLightRig = 2;
inline constexpr std::uint32_t kPackageShadowMap = 4;  // needs depth as well
inline constexpr std::uint32_t kPackageGeometry = 8;
// Frames of the two shots at times other than the current one.
inline constexpr std::uint32_t kPackageExtraInputTimes = 128;

inline constexpr int kBuiltinTransitionCount = 73;

// A Smart Transition package: what a transition of type 57 draws, named by its id.
struct TransitionPackage {
  std::string id;  // lower camel case, unique
  std::int32_t version = 1;
  std::u16string name;         // interface text, shown translated
  std::u16string category;     // interface text, shown translated
  std::u16string description;  // interface text, shown translated
  std::uint32_t features = 0;
  std::int64_t preferredDuration = 0;  // ticks; 0 = no preference
  // Where in the span the package's own picture changes from the outgoing to the incoming shot,
  // as a fraction of the span.
  double defaultCutPoint = 0.5;
  // Definitions at their defaults; the first is always "Intensity".
  std::vector<EffectParam> params;
};

// The name the track code knew the record by.
using BuiltinTransitionPackage = TransitionPackage;

// The 73 packages in catalogue order, built once on first use; references stay valid for the
// life of the process, and the list never changes, so any thread may read it without locks.
const std::vector<TransitionPackage>& BuiltinTransitions();

// Exact, case-sensitive; null for an empty or unknown id. The two renderer packages of the
// older types are not in this catalogue (see FindTransitionPackage).
const TransitionPackage* FindBuiltinTransition(std::string_view packageId);
// The package whose untranslated name is exactly the text, or null.
const TransitionPackage* FindBuiltinTransitionByName(std::u16string_view name);

// A copy of the package's definitions; empty for an empty or unknown id.
std::vector<EffectParam> TransitionPackageParams(std::string_view packageId);
// The same, under the name the renderer side asks for it by.
inline std::vector<EffectParam> BuiltinTransitionParams(std::string_view packageId) {
  return TransitionPackageParams(packageId);
}

// The package's name for type 57 with a known package, else the type's name.
std::u16string TransitionTypeDisplayName(TransitionType type, std::string_view packageId);

// "Intensity": the given default, 0..200, step 0.4, percent.
EffectParam MakeIntensityParam(double defaultValue);
// A choice with the options, 0..count-1 (0 when empty), step 0.05, at the default index.
EffectParam MakeTransitionChoiceParam(std::u16string_view name, std::vector<std::u16string> options,
                                      int defaultIndex);

}  // namespace rhv::project
