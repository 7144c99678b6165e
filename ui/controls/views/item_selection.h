#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// What the grid and canvas views' programmatic selection shares: one flag per item, the focused
// item and the anchor of range selection, with indices outside the items ignored.

// Selects only `index` (none when it is outside the `count` items) and makes it focus and anchor.
inline void SelectOnlyItem(std::vector<bool>& selection, int32_t& focus, int32_t& anchor,
                           int32_t index, int32_t count) {
  std::fill(selection.begin(), selection.end(), false);
  focus = index >= 0 && index < count ? index : -1;
  if (focus >= 0) selection[static_cast<size_t>(focus)] = true;
  anchor = focus;
}

// Selects the given items; focus and anchor go to `primary`, else to the first given item.
inline void SelectItems(std::vector<bool>& selection, int32_t& focus, int32_t& anchor,
                        const std::vector<int32_t>& indices, int32_t primary, int32_t count) {
  std::fill(selection.begin(), selection.end(), false);
  for (const int32_t i : indices) {
    if (i >= 0 && i < count) selection[static_cast<size_t>(i)] = true;
  }
  if (primary >= 0 && primary < count) {
    focus = primary;
  } else if (!indices.empty() && indices.front() >= 0 && indices.front() < count) {
    focus = indices.front();
  } else {
    focus = -1;
  }
  anchor = focus;
}

inline std::vector<int32_t> SelectedItems(const std::vector<bool>& selection) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < selection.size(); ++i) {
    if (selection[i]) out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

// Reports an activated item to the callback with modifiers when it is set, else to the plain one,
// each called through a copy while `view` stays alive, so that the callback may replace the
// callbacks or remove the view.
inline void ReportItemActivation(Element& view,
                                 const std::function<void(int32_t, KeyMod)>& withModifiers,
                                 const std::function<void(int32_t)>& plain, int32_t index,
                                 KeyMod mods) {
  const auto keep = view.weak_from_this().lock();
  if (withModifiers) {
    auto callback = withModifiers;
    callback(index, mods);
  } else if (plain) {
    auto callback = plain;
    callback(index);
  }
}

}  // namespace crl::ui
