#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::project {

// Icon size on the freeform canvas. Stored as a 32-bit number; values other than the three
// known ones are kept as they are, and the project's consistency check refuses them.
enum class FreeformItemSize : std::int32_t {
  kSmall = 0,
  kMedium = 1,
  kLarge = 2,
};

// Where one of a bin's items sits on the freeform canvas.
struct FreeformItem {
  std::uint64_t itemId = 0;  // a child bin, sequence or media item of the bin
  std::int32_t x = 0;        // within -kFreeformCoordinateLimit..kFreeformCoordinateLimit
  std::int32_t y = 0;
  FreeformItemSize size = FreeformItemSize::kMedium;

  friend bool operator==(const FreeformItem&, const FreeformItem&) = default;
};

// A saved arrangement of the freeform canvas. It need not place every item of the bin.
struct FreeformLayout {
  std::u16string name;  // never empty in a document
  std::vector<FreeformItem> items;

  friend bool operator==(const FreeformLayout&, const FreeformLayout&) = default;
};

// The grid on which newly filed items are placed.
inline constexpr std::int32_t kFreeformGridColumns = 5;
inline constexpr std::int32_t kFreeformCellWidth = 184;
inline constexpr std::int32_t kFreeformCellHeight = 136;
// The grid that aligning snaps to, and that the origin of a reset is snapped to.
inline constexpr std::int32_t kFreeformSnap = 16;
// Every coordinate of a freeform item lies within minus this and this, inclusive.
inline constexpr std::int32_t kFreeformCoordinateLimit = 100000;
inline constexpr FreeformItemSize kFreeformDefaultSize = FreeformItemSize::kMedium;
// The lowest placement row whose cells still lie within the coordinate limit. Cells past it are
// placed in this row: a bin of many thousands of items stays valid, with its late icons
// stacked on the last row rather than pushed off the canvas.
inline constexpr std::int32_t kFreeformLastGridRow = kFreeformCoordinateLimit / kFreeformCellHeight;

struct FreeformPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const FreeformPosition&, const FreeformPosition&) = default;
};

// The position of placement grid cell `cell` (counting from 0, row by row). Any cell number,
// however large, gives a position within the coordinate limit.
FreeformPosition FreeformGridCellPosition(std::uint64_t cell);

// Brings a computed coordinate within the coordinate limit.
std::int32_t ClampFreeformCoordinate(std::int64_t value);

// One folder of the project browser. The project holds its bins by value; the first is the root.
// These operations keep the icon order and the freeform positions in step with what is filed in
// the bin. They never touch the project's modified flag; the project operation calling them
// does.
struct Bin {
  std::uint64_t id = 0;
  std::u16string name;
  std::uint64_t parentId = 0;              // 0 only for the root bin
  std::vector<std::uint64_t> mediaIds;     // in filing order
  std::vector<std::uint64_t> sequenceIds;  // in filing order
  std::vector<std::uint64_t> childBinIds;
  // Child bins, sequences and media together, as the icon views show them.
  std::vector<std::uint64_t> iconOrder;
  // While false, iconOrder stays equal to DefaultIconOrder().
  bool manualIconOrder = false;
  std::vector<FreeformItem> freeformItems;
  std::vector<FreeformLayout> freeformLayouts;
  std::u16string activeFreeformLayout;  // the layout last saved or restored

  friend bool operator==(const Bin&, const Bin&) = default;

  // Child bins, then sequences, then media, each in list order.
  std::vector<std::uint64_t> DefaultIconOrder() const;
  // The number of items filed here: media, sequences and child bins together.
  std::uint64_t ItemCount() const;

  void RebuildIconOrder();
  // Takes out every occurrence of the id; an automatic order is then rebuilt, which also drops
  // any stale entry it held.
  void RemoveFromIconOrder(std::uint64_t itemId);

  // Gives an item just filed here its place on the freeform canvas: the next free grid cell,
  // or, when the bin had no positions yet but already held other items, a place for every item.
  void PlaceNewFreeformItem(std::uint64_t itemId);
  // Makes freeformItems hold a position for exactly the bin's items. Items that stay keep their
  // position and order; missing ones are appended on the next grid cells.
  void ReconcileFreeformItems();
  // Forgets the item's position, in the current arrangement and in every saved layout. The
  // layouts themselves stay, also when they become empty.
  void RemoveFromFreeform(std::uint64_t itemId);
};

}  // namespace rhv::project
