#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rhv::project {

// One value a look gives a Look effect parameter, named by the parameter's display name.
struct LookOverride {
  std::u16string_view parameter;
  double value = 0.0;
};

// A named colour grade: values for some of the Look effect's parameters; every parameter it does
// not name stays at its default. The texts are English; callers pass them through
// crl::platform::Translate when they show them. They point at string constants of the program.
struct LookPreset {
  std::u16string_view name;
  std::u16string_view category;
  std::u16string_view description;
  std::vector<LookOverride> overrides;  // stored order: the order in which they are applied
};

inline constexpr int kLookPresetCount = 171;

// The catalogue in its fixed order; a look's index is its position here and means something only
// within one run (settings store slugs, export settings store names). Built on the first call,
// from any thread, and read-only afterwards.
const std::vector<LookPreset>& LookPresets();

// The first look whose name has exactly these code units, or -1. Case, spaces and length count.
std::int32_t FindLookPresetByName(std::u16string_view name);

}  // namespace rhv::project
