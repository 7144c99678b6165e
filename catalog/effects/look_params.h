#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/effects/effect_block_layout.h"

namespace rhv::project {

// One parameter of the Look effect. Ids stay stable when rows are added, so the colour panel
// and stored grades can name a parameter without depending on its row.
struct LookParamRow {
  std::u16string_view name;
  std::int32_t section = 0;
  std::int32_t id = 0;
  double defaultValue = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;
  bool percent = false;
  bool angle = false;
  bool toggle = false;
  bool hue = false;
};

inline constexpr int kLookParamCount = 121;
// Sections 0..14 open with their on/off switch; section 15 holds only "Intensity".
inline constexpr int kLookSectionCount = 16;

// The Look's parameters in display order.
std::span<const LookParamRow> LookParamTable();

// Each Look parameter with its block slot, which is its id; in display order.
extern const std::array<EffectSlot, kLookParamCount> kLookParamSlots;

}  // namespace rhv::project
