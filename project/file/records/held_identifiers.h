#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "project/records/effect.h"
#include "project/records/transition.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// Types that the model and the project file keep but that nothing offers for adding any more: a
// project that already uses one keeps it as saved, while menus, galleries, the command catalogue
// and automation ask here before they list or add a type.
enum class HeldKind : std::int32_t {
  EffectType = 2,
  TransitionType = 3,
  TitleAnimation = 4,
};

enum class HeldStatus : std::int32_t {
  Offered = 0,
  Retired = 2,
  Held = 3,
  Deferred = 4,
};

// One row, keyed by the text the project file stores for the type.
struct HeldSurface {
  HeldKind kind = HeldKind::EffectType;
  std::string id;
  HeldStatus status = HeldStatus::Offered;
};

// Every row, sorted by kind, then by id byte by byte (a prefix before the longer id). Built on
// the first call; readable from any thread.
std::span<const HeldSurface> HeldSurfaces();

// The row with exactly this kind and id (same length, same bytes), or none.
std::optional<HeldSurface> FindHeldSurface(HeldKind kind, std::string_view id);

// Whether the type may be offered for adding: false when its row is retired, held or deferred.
bool IsEffectTypeOffered(EffectType type);
bool IsTransitionTypeOffered(std::int32_t type);
bool IsTitleAnimationOffered(TitleAnimationType type);

}  // namespace rhv::project
