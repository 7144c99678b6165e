#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"
#include "project/records/transition.h"

namespace rhv::project {

// The kind of a transition, as the document stores it (Transition::type). Values outside the
// table may come from files; they get the fallbacks below and no parameters.
using TransitionType = std::int32_t;

// The colours a transition's border may take, in the order its "Border Color" choice counts.
inline constexpr std::u16string_view kTransitionBorderColors[] = {u"White", u"Black"};

inline constexpr TransitionType kTransitionTypeCount = 58;  // 0 to 57

// One row of the type table.
struct TransitionTypeRow {
  TransitionType type;
  std::string_view key;          // the name the project file stores, e.g. "crossDissolve"
  std::u16string_view name;      // interface text, shown translated
  std::u16string_view category;  // interface text, shown translated
};

// The 58 rows in value order.
std::span<const TransitionTypeRow> TransitionTypeRows();

// "Transition" beyond the table.
std::u16string_view TransitionTypeName(TransitionType type);
// "Dissolve" beyond the table.
std::u16string_view TransitionCategoryName(TransitionType type);
// "crossDissolve" beyond the table, so a written file always reads back.
std::string_view TransitionTypeKey(TransitionType type);
// Exact, case-sensitive lookups; none when no row matches.
std::optional<TransitionType> FindTransitionTypeByKey(std::string_view key);
std::optional<TransitionType> FindTransitionTypeByName(std::u16string_view name);

// 0, 1, ..., 56: every type the menus offer (a Smart Transition is chosen by its package).
std::span<const TransitionType> TransitionMenuTypes();

// Row of a stylize type (15..54) in its own table, else -1.
int TransitionCatalogueIndex(TransitionType type);
// Row of a kinetic type (9..14), else -1.
int KineticTransitionIndex(TransitionType type);
bool IsStylizeTransition(TransitionType type);
bool IsKineticTransition(TransitionType type);

// The same judgements under the names the renderer side asks for them by.
inline bool IsKineticTransitionType(TransitionType type) {
  return IsKineticTransition(type);
}
inline int KineticTransitionVariant(TransitionType type) {
  return KineticTransitionIndex(type);
}

// The parameter definitions of a type as data; empty for types without parameters.
std::span<const EffectParamSpec> TransitionTypeParamSpecs(TransitionType type);
// The type's parameters, each at its default.
std::vector<EffectParam> TransitionTypeParams(TransitionType type);
// The parameters of the kinetic types 9..14; empty for other types.
std::vector<EffectParam> KineticTransitionParams(TransitionType type);

}  // namespace rhv::project
