#include "project/bins/bin.h"

#include <algorithm>
#include <unordered_set>

namespace rhv::project {

static_assert(kFreeformLastGridRow * kFreeformCellHeight <= kFreeformCoordinateLimit);
static_assert((kFreeformLastGridRow + 1) * kFreeformCellHeight > kFreeformCoordinateLimit);
static_assert((kFreeformGridColumns - 1) * kFreeformCellWidth <= kFreeformCoordinateLimit);

FreeformPosition FreeformGridCellPosition(std::uint64_t cell) {
  const std::uint64_t columns = static_cast<std::uint64_t>(kFreeformGridColumns);
  const std::uint64_t column = cell % columns;
  // The row is bounded before it is multiplied, so no cell number can overflow a coordinate.
  const std::uint64_t row =
      std::min(cell / columns, static_cast<std::uint64_t>(kFreeformLastGridRow));
  return FreeformPosition{static_cast<std::int32_t>(column) * kFreeformCellWidth,
                          static_cast<std::int32_t>(row) * kFreeformCellHeight};
}

std::int32_t ClampFreeformCoordinate(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, -kFreeformCoordinateLimit, kFreeformCoordinateLimit));
}

std::vector<std::uint64_t> Bin::DefaultIconOrder() const {
  std::vector<std::uint64_t> order;
  order.reserve(childBinIds.size() + sequenceIds.size() + mediaIds.size());
  order.insert(order.end(), childBinIds.begin(), childBinIds.end());
  order.insert(order.end(), sequenceIds.begin(), sequenceIds.end());
  order.insert(order.end(), mediaIds.begin(), mediaIds.end());
  return order;
}

std::uint64_t Bin::ItemCount() const {
  return static_cast<std::uint64_t>(mediaIds.size()) + sequenceIds.size() + childBinIds.size();
}

void Bin::RebuildIconOrder() {
  iconOrder = DefaultIconOrder();
}

void Bin::RemoveFromIconOrder(std::uint64_t itemId) {
  std::erase(iconOrder, itemId);
  if (!manualIconOrder) RebuildIconOrder();
}

namespace {

FreeformItem ItemInGridCell(std::uint64_t itemId, std::uint64_t cell) {
  const FreeformPosition position = FreeformGridCellPosition(cell);
  return FreeformItem{itemId, position.x, position.y, kFreeformDefaultSize};
}

}  // namespace

void Bin::PlaceNewFreeformItem(std::uint64_t itemId) {
  if (freeformItems.empty() && ItemCount() > 1) {
    ReconcileFreeformItems();
    return;
  }
  freeformItems.push_back(ItemInGridCell(itemId, freeformItems.size()));
}

void Bin::ReconcileFreeformItems() {
  const std::vector<std::uint64_t> order = iconOrder.empty() ? DefaultIconOrder() : iconOrder;
  // Hash sets keep this linear: a large import reconciles bins of many thousands of items.
  const std::unordered_set<std::uint64_t> inOrder(order.begin(), order.end());
  std::erase_if(freeformItems,
                [&](const FreeformItem& item) { return !inOrder.contains(item.itemId); });
  std::unordered_set<std::uint64_t> placed;
  placed.reserve(freeformItems.size());
  for (const FreeformItem& item : freeformItems)
    placed.insert(item.itemId);
  for (std::uint64_t itemId : order) {
    if (!placed.insert(itemId).second) continue;
    freeformItems.push_back(ItemInGridCell(itemId, freeformItems.size()));
  }
}

void Bin::RemoveFromFreeform(std::uint64_t itemId) {
  const auto matches = [itemId](const FreeformItem& item) { return item.itemId == itemId; };
  std::erase_if(freeformItems, matches);
  for (FreeformLayout& layout : freeformLayouts)
    std::erase_if(layout.items, matches);
}

}  // namespace rhv::project
