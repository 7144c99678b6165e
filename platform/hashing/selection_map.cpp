#include "platform/hashing/selection_map.h"

namespace crl::platform {

void SelectionMap::Include(std::string_view key) {
  SetRule(key, true);
}

void SelectionMap::Exclude(std::string_view key) {
  SetRule(key, false);
}

void SelectionMap::SetRule(std::string_view key, bool include) {
  const auto found = rules_.find(key);
  if (found != rules_.end()) {
    found->second = include;
  } else {
    rules_.emplace(std::string(key), include);
  }
}

void SelectionMap::Remove(std::string_view key) {
  const auto found = rules_.find(key);
  if (found != rules_.end()) rules_.erase(found);
}

SelectionState SelectionMap::StateOf(std::string_view key,
                                     std::span<const std::string> ancestors) const {
  if (const auto own = rules_.find(key); own != rules_.end()) {
    return own->second ? SelectionState::Selected : SelectionState::Excluded;
  }
  for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
    if (const auto rule = rules_.find(*ancestor); rule != rules_.end()) {
      return rule->second ? SelectionState::InheritedSelected : SelectionState::NotSelected;
    }
  }
  return SelectionState::NotSelected;
}

}  // namespace crl::platform
