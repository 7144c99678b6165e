#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/text/char_class.h"
#include "project/model/project.h"

namespace rhv::project {

namespace {

using IdSet = std::unordered_set<std::uint64_t>;

// The nearest multiple of the snap grid, halves away from zero, within the coordinate limit.
std::int32_t SnapToGrid(std::int32_t value) {
  std::int64_t cells = value / kFreeformSnap;
  const std::int64_t rest = value % kFreeformSnap;
  if (rest * 2 >= kFreeformSnap) ++cells;
  if (rest * 2 <= -kFreeformSnap) --cells;
  return ClampFreeformCoordinate(cells * kFreeformSnap);
}

std::vector<std::uint64_t> AllItemIds(const Bin& bin) {
  std::vector<std::uint64_t> ids;
  for (const FreeformItem& item : bin.freeformItems)
    ids.push_back(item.itemId);
  return ids;
}

// The listed ids as a set; none when the list names an id twice.
std::optional<IdSet> DistinctIds(const std::vector<std::uint64_t>& ids) {
  IdSet set(ids.begin(), ids.end());
  if (set.size() != ids.size()) return std::nullopt;
  return set;
}

bool EveryIdHasItem(const Bin& bin, const IdSet& ids) {
  std::size_t found = 0;
  for (const FreeformItem& item : bin.freeformItems)
    found += ids.contains(item.itemId);
  return found == ids.size();
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && crl::platform::IsWhiteSpaceUnit(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && crl::platform::IsWhiteSpaceUnit(text.back()))
    text.remove_suffix(1);
  return text;
}

// The smallest number of columns whose square holds the count, at least 1.
std::int64_t ColumnsFor(std::size_t count) {
  std::int64_t columns = 1;
  while (static_cast<std::size_t>(columns * columns) < count)
    ++columns;
  return columns;
}

}  // namespace

bool Project::AlignFreeformItemsToGrid(std::uint64_t binId,
                                       const std::vector<std::uint64_t>& itemIds) {
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  const std::optional<IdSet> ids = DistinctIds(itemIds.empty() ? AllItemIds(*bin) : itemIds);
  if (!ids || !EveryIdHasItem(*bin, *ids)) return false;
  bool changed = false;
  for (FreeformItem& item : bin->freeformItems) {
    if (!ids->contains(item.itemId)) continue;
    const FreeformItem before = item;
    item.x = SnapToGrid(item.x);
    item.y = SnapToGrid(item.y);
    changed = changed || item != before;
  }
  if (changed) Detach().modified = true;
  return changed;
}

bool Project::MoveFreeformItems(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                                std::int32_t dx, std::int32_t dy) {
  if (itemIds.empty() || (dx == 0 && dy == 0)) return false;
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  const std::optional<IdSet> ids = DistinctIds(itemIds);
  if (!ids || !EveryIdHasItem(*bin, *ids)) return false;
  for (FreeformItem& item : bin->freeformItems) {
    if (!ids->contains(item.itemId)) continue;
    item.x = ClampFreeformCoordinate(std::int64_t{item.x} + dx);
    item.y = ClampFreeformCoordinate(std::int64_t{item.y} + dy);
  }
  // Later items are drawn above earlier ones, so the moved icons come to the front.
  std::stable_partition(bin->freeformItems.begin(), bin->freeformItems.end(),
                        [&](const FreeformItem& item) { return !ids->contains(item.itemId); });
  Detach().modified = true;
  return true;
}

bool Project::ResetFreeformItemsToGrid(std::uint64_t binId,
                                       const std::vector<std::uint64_t>& itemIds) {
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  const std::optional<IdSet> ids = DistinctIds(itemIds.empty() ? AllItemIds(*bin) : itemIds);
  if (!ids || !EveryIdHasItem(*bin, *ids)) return false;

  FreeformPosition origin;
  if (!itemIds.empty()) {
    std::int32_t minX = kFreeformCoordinateLimit;
    std::int32_t minY = kFreeformCoordinateLimit;
    for (const FreeformItem& item : bin->freeformItems) {
      if (!ids->contains(item.itemId)) continue;
      minX = std::min(minX, item.x);
      minY = std::min(minY, item.y);
    }
    origin = {SnapToGrid(minX), SnapToGrid(minY)};
  }
  const std::int64_t columns = ColumnsFor(ids->size());
  std::int64_t k = 0;
  bool changed = false;
  for (FreeformItem& item : bin->freeformItems) {
    if (!ids->contains(item.itemId)) continue;
    const FreeformItem before = item;
    item.x = ClampFreeformCoordinate(origin.x + (k % columns) * kFreeformCellWidth);
    item.y = ClampFreeformCoordinate(origin.y + (k / columns) * kFreeformCellHeight);
    changed = changed || item != before;
    ++k;
  }
  if (changed) Detach().modified = true;
  return changed;
}

bool Project::SetFreeformItemSize(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                                  FreeformItemSize size) {
  if (itemIds.empty()) return false;
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  const std::optional<IdSet> ids = DistinctIds(itemIds);
  if (!ids || !EveryIdHasItem(*bin, *ids)) return false;
  bool changed = false;
  for (FreeformItem& item : bin->freeformItems) {
    if (!ids->contains(item.itemId) || item.size == size) continue;
    // Stored as given: the consistency check refuses sizes it does not know.
    item.size = size;
    changed = true;
  }
  if (changed) Detach().modified = true;
  return changed;
}

bool Project::SaveFreeformLayout(std::uint64_t binId, std::u16string_view name) {
  const std::u16string trimmed(TrimWhiteSpace(name));
  if (trimmed.empty()) return false;
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  auto layout = std::find_if(bin->freeformLayouts.begin(), bin->freeformLayouts.end(),
                             [&](const FreeformLayout& l) { return l.name == trimmed; });
  if (layout != bin->freeformLayouts.end() && layout->items == bin->freeformItems &&
      bin->activeFreeformLayout == trimmed) {
    return false;
  }
  if (layout == bin->freeformLayouts.end()) {
    bin->freeformLayouts.push_back({trimmed, {}});
    layout = bin->freeformLayouts.end() - 1;
  }
  layout->items = bin->freeformItems;
  bin->activeFreeformLayout = trimmed;
  Detach().modified = true;
  return true;
}

bool Project::RestoreFreeformLayout(std::uint64_t binId, std::u16string_view name) {
  if (name.empty()) return false;
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  bin->ReconcileFreeformItems();
  const auto layout = std::find_if(bin->freeformLayouts.begin(), bin->freeformLayouts.end(),
                                   [&](const FreeformLayout& l) { return l.name == name; });
  if (layout == bin->freeformLayouts.end()) return false;

  const std::vector<std::uint64_t> currentIds = AllItemIds(*bin);
  const IdSet current(currentIds.begin(), currentIds.end());
  std::vector<FreeformItem> restored;
  IdSet placed;
  for (const FreeformItem& item : layout->items) {
    // A damaged layout that places an item twice gives it one place, the first.
    if (current.contains(item.itemId) && placed.insert(item.itemId).second) {
      restored.push_back(item);
    }
  }
  for (const FreeformItem& item : bin->freeformItems) {
    if (!placed.contains(item.itemId)) restored.push_back(item);
  }
  if (bin->activeFreeformLayout == name && restored == bin->freeformItems) return false;
  bin->freeformItems = std::move(restored);
  bin->activeFreeformLayout = name;
  Detach().modified = true;
  return true;
}

bool Project::DeleteFreeformLayout(std::uint64_t binId, std::u16string_view name) {
  if (name.empty()) return false;
  Bin* bin = MutableBin(binId);
  if (bin == nullptr) return false;
  if (std::erase_if(bin->freeformLayouts,
                    [&](const FreeformLayout& layout) { return layout.name == name; }) == 0) {
    return false;
  }
  if (bin->activeFreeformLayout == name) bin->activeFreeformLayout.clear();
  Detach().modified = true;
  return true;
}

}  // namespace rhv::project
