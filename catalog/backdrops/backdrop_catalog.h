#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/effect_types.h"  // BackdropIndex, IsBackdropEffect, kBackdropCount
#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

enum class BackdropKind : std::uint8_t {
  Plain,     // a full generated background
  Overlay,   // decorations over a transparent picture
  Authored,  // a designed loop with a quiet area for text
};

struct BackdropColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

// One backdrop. Names, families and descriptions are the English texts; callers translate them
// when they show them. The index and name are the effect table's.
struct BackdropRow {
  EffectType type;
  int index = 0;  // BackdropIndex of the type
  std::u16string_view name;
  std::u16string_view family;
  BackdropKind kind = BackdropKind::Plain;
  // Offered by the gallery and the placement tools. A held type still builds, loads and draws.
  bool offered = true;
  int colorCount = 0;  // 2 for the first 24 backdrops, 3 for the others
  std::array<BackdropColor, 3> colors{};
  std::u16string_view description;
  // The overlay and authored designs' own parameters, between the common and closing ones.
  std::span<const EffectParamSpec> ownParams;
  int quietArea = -1;   // the authored designs' default "Quiet Area"; -1 for the others
  int loopSeconds = 0;  // the authored designs' loop length; 0 for the others
};

// 83 rows in backdrop index order.
std::span<const BackdropRow> BackdropTable();
// Null for a type that is not a backdrop / a name no backdrop has (exact comparison).
const BackdropRow* FindBackdropRow(EffectType type);
const BackdropRow* FindBackdropRowByName(std::u16string_view name);

// All 83 backdrop types / the 72 offered ones, in index order. Built once; readable from any
// thread.
std::span<const EffectType> AllBackdropTypes();
std::span<const EffectType> BackdropTypes();

// "Backdrops" for a type that is not a backdrop.
std::u16string_view BackdropFamilyName(EffectType type);
// Empty for a type that is not a backdrop.
std::u16string_view BackdropDescription(EffectType type);
// Why a held type is missing from the gallery; empty for an offered type or a non-backdrop.
std::u16string_view BackdropHoldReason(EffectType type);
int BackdropLoopSeconds(EffectType type);
bool IsBackdropPlaceable(EffectType type);
bool IsOverlayBackdrop(EffectType type);

// The first colour to the second, or for the later backdrops through the second at 55 percent to
// the third; solid white for a type that is not a backdrop.
Gradient BackdropDefaultGradient(EffectType type);

}  // namespace rhv::project
