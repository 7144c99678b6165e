#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

struct BuiltinLookValue {
  std::u16string_view parameter;
  double value = 0.0;
};

// A ready-made setting of one creative effect. Applying it puts an ordinary effect on the clip;
// nothing in the effect remembers the look. Texts are English, passed through
// crl::platform::Translate by whoever shows them.
struct BuiltinLook {
  std::string_view key;  // lower snake case, unique
  std::int32_t revision = 1;
  std::u16string_view name;
  std::u16string_view description;
  EffectType effectType{};
  std::vector<BuiltinLookValue> recipe;  // applied in this order
  // The parameter that governs the look's overall strength: "Mix", "Opacity" or "Amount".
  std::u16string_view strength;
  // Fills the effect's "Gradient" parameter; null when the look keeps the effect's own.
  Gradient (*gradientMaker)(Gradient) = nullptr;
};

inline constexpr int kBuiltinLookCount = 30;

// The 30 looks in catalogue order; indices stay valid for the life of the process.
const std::vector<BuiltinLook>& BuiltinLooks();

// The first look whose key has exactly these bytes, or -1.
std::int32_t FindBuiltinLook(std::string_view key);

// An effect of the look's type with the given id and the recipe's values, each clamped to its
// parameter's range; names the type lacks and gradient parameters are skipped.
Effect MakeBuiltinLookEffect(const BuiltinLook& look, std::uint64_t effectId);

}  // namespace rhv::project
