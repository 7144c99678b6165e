#include "project/file/records/held_identifiers.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "catalog/effects/effect_types.h"
#include "catalog/transitions/transition_types.h"
#include "project/file/effects/effect_encoding.h"
#include "project/file/records/record_encoding.h"
#include "project/file/titles/title_encoding.h"

namespace rhv::project {
namespace {

// The stylize effects and the catalogue transitions stay readable in old projects but are no
// longer added; object following waits for its tracker.
constexpr std::int32_t kFirstHeldEffect = 19;
constexpr std::int32_t kLastHeldEffect = 30;
constexpr std::int32_t kFirstHeldTransition = 15;
constexpr std::int32_t kLastHeldTransition = 54;

// std::string_view compares byte by byte with a prefix first, which is the registry's order.
bool RowAfter(const HeldSurface& row, HeldKind kind, std::string_view id) {
  return std::tuple(row.kind, std::string_view(row.id)) < std::tuple(kind, id);
}

std::vector<HeldSurface> BuildRegistry() {
  std::vector<HeldSurface> rows;
  rows.push_back({HeldKind::EffectType, "follow", HeldStatus::Deferred});
  for (const EffectType type : EffectMenuTypes()) {
    const auto value = static_cast<std::int32_t>(type);
    if (value < kFirstHeldEffect || value > kLastHeldEffect) continue;
    rows.push_back({HeldKind::EffectType, std::string(EffectTypeKey(type)), HeldStatus::Held});
  }
  for (const std::int32_t type : TransitionMenuTypes()) {
    if (type < kFirstHeldTransition || type > kLastHeldTransition) continue;
    rows.push_back(
        {HeldKind::TransitionType, std::string(TransitionTypeId(type)), HeldStatus::Held});
  }
  std::sort(rows.begin(), rows.end(),
            [](const HeldSurface& a, const HeldSurface& b) { return RowAfter(a, b.kind, b.id); });
  return rows;
}

bool Offered(HeldKind kind, std::string_view id) {
  const std::optional<HeldSurface> row = FindHeldSurface(kind, id);
  return !row.has_value() || row->status == HeldStatus::Offered;
}

}  // namespace

std::span<const HeldSurface> HeldSurfaces() {
  static const std::vector<HeldSurface> registry = BuildRegistry();
  return registry;
}

std::optional<HeldSurface> FindHeldSurface(HeldKind kind, std::string_view id) {
  const std::span<const HeldSurface> rows = HeldSurfaces();
  const auto found = std::lower_bound(rows.begin(), rows.end(), std::tuple(kind, id),
                                      [](const HeldSurface& row, const auto& key) {
                                        return RowAfter(row, std::get<0>(key), std::get<1>(key));
                                      });
  if (found == rows.end() || found->kind != kind || found->id != id) return std::nullopt;
  return *found;
}

bool IsEffectTypeOffered(EffectType type) {
  return Offered(HeldKind::EffectType, EffectTypeKey(type));
}

bool IsTransitionTypeOffered(std::int32_t type) {
  return Offered(HeldKind::TransitionType, TransitionTypeId(type));
}

bool IsTitleAnimationOffered(TitleAnimationType type) {
  return Offered(HeldKind::TitleAnimation, TitleAnimationTypeName(type));
}

}  // namespace rhv::project
