#include "project/bins/bin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace rhv::project {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr FreeformItemSize kMedium = FreeformItemSize::kMedium;

// What the project's consistency check demands of a bin's freeform positions.
void ExpectFreeformValid(const Bin& bin) {
  const std::vector<std::uint64_t> order = bin.DefaultIconOrder();
  const std::unordered_set<std::uint64_t> items(order.begin(), order.end());
  std::unordered_set<std::uint64_t> seen;
  for (const FreeformItem& item : bin.freeformItems) {
    ASSERT_NE(item.itemId, 0u);
    ASSERT_GE(item.x, -kFreeformCoordinateLimit);
    ASSERT_LE(item.x, kFreeformCoordinateLimit);
    ASSERT_GE(item.y, -kFreeformCoordinateLimit);
    ASSERT_LE(item.y, kFreeformCoordinateLimit);
    ASSERT_LE(static_cast<std::uint32_t>(item.size), 2u);
    ASSERT_TRUE(seen.insert(item.itemId).second) << item.itemId;
    ASSERT_TRUE(items.contains(item.itemId)) << item.itemId;
  }
  if (!bin.freeformItems.empty()) {
    ASSERT_EQ(bin.freeformItems.size(), items.size());
  }
}

// Files media the way the project does: append, rebuild the automatic order, place.
void FileMedia(Bin& bin, std::uint64_t id) {
  bin.mediaIds.push_back(id);
  bin.RebuildIconOrder();
  bin.PlaceNewFreeformItem(id);
}

TEST(BinTest, NewBinIsEmpty) {
  const Bin bin;
  EXPECT_EQ(bin.id, 0u);
  EXPECT_EQ(bin.parentId, 0u);
  EXPECT_FALSE(bin.manualIconOrder);
  EXPECT_THAT(bin.iconOrder, IsEmpty());
  EXPECT_THAT(bin.freeformItems, IsEmpty());
  EXPECT_THAT(bin.freeformLayouts, IsEmpty());
  EXPECT_TRUE(bin.activeFreeformLayout.empty());
  EXPECT_EQ(bin.ItemCount(), 0u);
}

TEST(BinTest, DefaultIconOrderIsChildBinsThenSequencesThenMedia) {
  Bin bin;
  bin.mediaIds = {30, 31};
  bin.sequenceIds = {20};
  bin.childBinIds = {11, 10};
  EXPECT_THAT(bin.DefaultIconOrder(), ElementsAre(11, 10, 20, 30, 31));
  EXPECT_EQ(bin.ItemCount(), 5u);
  bin.RebuildIconOrder();
  EXPECT_THAT(bin.iconOrder, ElementsAre(11, 10, 20, 30, 31));
}

TEST(BinTest, RemoveFromIconOrder) {
  struct Case {
    const char* what;
    bool manual;
    std::vector<std::uint64_t> iconOrder;
    std::vector<std::uint64_t> expected;
  };
  // The id 30 has already left mediaIds, as when the project takes an item out of the bin.
  const Case cases[] = {
      {"automatic order is rebuilt", false, {10, 30, 20, 31}, {10, 20, 31}},
      {"automatic order drops stale entries", false, {99, 31}, {10, 20, 31}},
      {"manual order keeps its order", true, {31, 30, 10, 20}, {31, 10, 20}},
      {"manual order loses every occurrence", true, {30, 31, 30, 10, 20}, {31, 10, 20}},
      {"absent id changes no manual order", true, {31, 10, 20}, {31, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bin bin;
    bin.childBinIds = {10};
    bin.sequenceIds = {20};
    bin.mediaIds = {31};
    bin.manualIconOrder = c.manual;
    bin.iconOrder = c.iconOrder;
    bin.RemoveFromIconOrder(30);
    EXPECT_EQ(bin.iconOrder, c.expected);
    EXPECT_EQ(bin.manualIconOrder, c.manual);
  }
}

TEST(BinTest, GridCellPositions) {
  struct Case {
    std::uint64_t cell;
    FreeformPosition expected;
  };
  const Case cases[] = {
      {0, {0, 0}},
      {1, {184, 0}},
      {4, {736, 0}},
      {5, {0, 136}},
      {12, {368, 272}},
      // The last row that fits: 735 × 136 = 99960.
      {3675, {0, 99960}},
      {3679, {736, 99960}},
      // Beyond it the row stays the last one; 736 × 136 would leave the canvas.
      {3680, {0, 99960}},
      {3683, {552, 99960}},
      {19999, {736, 99960}},
      {std::numeric_limits<std::uint64_t>::max(), {0, 99960}},
      {std::numeric_limits<std::uint64_t>::max() - 1, {736, 99960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(FreeformGridCellPosition(c.cell), c.expected);
  }
}

TEST(BinTest, ClampFreeformCoordinate) {
  struct Case {
    std::int64_t value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {0, 0},
      {-99999, -99999},
      {100000, 100000},
      {100001, 100000},
      {-100000, -100000},
      {-100001, -100000},
      {std::numeric_limits<std::int64_t>::max(), 100000},
      {std::numeric_limits<std::int64_t>::min(), -100000},
      {std::int64_t{std::numeric_limits<std::int32_t>::max()} + 50, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ClampFreeformCoordinate(c.value), c.expected);
  }
}

TEST(BinTest, SixMediaFiledOneByOneFillTheGridRowByRow) {
  Bin bin;
  for (std::uint64_t id = 1; id <= 6; ++id)
    FileMedia(bin, id);
  EXPECT_THAT(bin.freeformItems,
              ElementsAre(FreeformItem{1, 0, 0, kMedium}, FreeformItem{2, 184, 0, kMedium},
                          FreeformItem{3, 368, 0, kMedium}, FreeformItem{4, 552, 0, kMedium},
                          FreeformItem{5, 736, 0, kMedium}, FreeformItem{6, 0, 136, kMedium}));
  ExpectFreeformValid(bin);
}

TEST(BinTest, FirstPlacementInBinWithoutPositionsPlacesEveryItemInIconOrder) {
  struct Case {
    const char* what;
    bool manual;
    std::vector<std::uint64_t> iconOrder;
    std::vector<std::uint64_t> expectedIds;
  };
  const Case cases[] = {
      {"automatic order", false, {}, {10, 20, 30}},
      {"manual order", true, {30, 10, 20}, {30, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bin of two items without positions, just after a third item was filed in it.
    Bin bin;
    bin.childBinIds = {10};
    bin.sequenceIds = {20};
    bin.mediaIds = {30};
    bin.manualIconOrder = c.manual;
    bin.iconOrder = c.iconOrder;
    if (!c.manual) bin.RebuildIconOrder();
    bin.PlaceNewFreeformItem(30);
    ASSERT_EQ(bin.freeformItems.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const FreeformPosition cell = FreeformGridCellPosition(i);
      EXPECT_EQ(bin.freeformItems[i], (FreeformItem{c.expectedIds[i], cell.x, cell.y, kMedium}));
    }
    ExpectFreeformValid(bin);
  }
}

TEST(BinTest, PlacingTheOnlyItemOfABinUsesCellZero) {
  Bin bin;
  bin.sequenceIds = {7};
  bin.RebuildIconOrder();
  bin.PlaceNewFreeformItem(7);
  EXPECT_THAT(bin.freeformItems, ElementsAre(FreeformItem{7, 0, 0, kMedium}));
}

TEST(BinTest, PlacementAppendsAfterExistingPositionsWhateverTheirPlace) {
  Bin bin;
  bin.mediaIds = {1, 2, 3};
  bin.RebuildIconOrder();
  bin.freeformItems = {{1, -500, 900, FreeformItemSize::kLarge},
                       {2, 40, 40, FreeformItemSize::kSmall}};
  bin.PlaceNewFreeformItem(3);
  // The new item takes the cell after the number of positions, and the others do not move.
  EXPECT_THAT(bin.freeformItems, ElementsAre(FreeformItem{1, -500, 900, FreeformItemSize::kLarge},
                                             FreeformItem{2, 40, 40, FreeformItemSize::kSmall},
                                             FreeformItem{3, 368, 0, kMedium}));
}

TEST(BinTest, ReconcileDropsStalePositionsKeepsOthersAndPlacesMissingOnes) {
  Bin bin;
  bin.childBinIds = {10};
  bin.sequenceIds = {20};
  bin.mediaIds = {30, 31};
  bin.manualIconOrder = true;
  bin.iconOrder = {31, 10, 20, 30};
  bin.freeformItems = {{99, 5, 5, kMedium},
                       {20, 1000, -1000, FreeformItemSize::kLarge},
                       {98, 6, 6, kMedium},
                       {10, -16, 32, FreeformItemSize::kSmall}};
  bin.ReconcileFreeformItems();
  // Two positions stay, so the missing items go to cells 2 and 3, in icon order.
  EXPECT_THAT(bin.freeformItems,
              ElementsAre(FreeformItem{20, 1000, -1000, FreeformItemSize::kLarge},
                          FreeformItem{10, -16, 32, FreeformItemSize::kSmall},
                          FreeformItem{31, 368, 0, kMedium}, FreeformItem{30, 552, 0, kMedium}));
  ExpectFreeformValid(bin);

  const std::vector<FreeformItem> before = bin.freeformItems;
  bin.ReconcileFreeformItems();
  EXPECT_EQ(bin.freeformItems, before);
}

TEST(BinTest, ReconcileUsesDefaultOrderWhenIconOrderIsEmpty) {
  Bin bin;
  bin.mediaIds = {30};
  bin.sequenceIds = {20};
  bin.childBinIds = {10};
  bin.ReconcileFreeformItems();
  EXPECT_THAT(bin.freeformItems,
              ElementsAre(FreeformItem{10, 0, 0, kMedium}, FreeformItem{20, 184, 0, kMedium},
                          FreeformItem{30, 368, 0, kMedium}));
}

TEST(BinTest, ReconcileOfEmptyBinClearsPositions) {
  Bin bin;
  bin.freeformItems = {{5, 0, 0, kMedium}};
  bin.ReconcileFreeformItems();
  EXPECT_THAT(bin.freeformItems, IsEmpty());
}

TEST(BinTest, RemoveFromFreeformReachesEverySavedLayoutAndKeepsThem) {
  Bin bin;
  bin.mediaIds = {1, 2};
  bin.freeformItems = {{1, 0, 0, kMedium}, {2, 184, 0, kMedium}, {1, 16, 16, kMedium}};
  bin.freeformLayouts = {{u"Only one", {{1, 32, 32, kMedium}}},
                         {u"Both", {{2, 48, 48, kMedium}, {1, 64, 64, kMedium}}}};
  bin.activeFreeformLayout = u"Only one";
  bin.RemoveFromFreeform(1);
  EXPECT_THAT(bin.freeformItems, ElementsAre(FreeformItem{2, 184, 0, kMedium}));
  EXPECT_THAT(bin.freeformLayouts, ElementsAre(FreeformLayout{u"Only one", {}},
                                               FreeformLayout{u"Both", {{2, 48, 48, kMedium}}}));
  EXPECT_EQ(bin.activeFreeformLayout, u"Only one");
  // The lists of the bin are the project's to change.
  EXPECT_THAT(bin.mediaIds, ElementsAre(1, 2));
}

TEST(BinTest, TwentyThousandItemsFiledOneByOneStayOnTheCanvas) {
  constexpr std::uint64_t kCount = 20000;
  Bin bin;
  for (std::uint64_t id = 1; id <= kCount; ++id) {
    bin.mediaIds.push_back(id);
    // Keeping the automatic order is the project's work; only placement is under test here.
    bin.PlaceNewFreeformItem(id);
  }
  ASSERT_EQ(bin.freeformItems.size(), kCount);
  ExpectFreeformValid(bin);
  for (std::uint64_t i = 0; i < kCount; ++i) {
    const FreeformItem& item = bin.freeformItems[i];
    ASSERT_EQ(item.itemId, i + 1);
    ASSERT_EQ(item.size, kMedium);
    ASSERT_EQ(item.x, static_cast<std::int32_t>(i % 5) * 184) << i;
    ASSERT_EQ(item.y, static_cast<std::int32_t>(std::min<std::uint64_t>(i / 5, 735)) * 136) << i;
  }
  EXPECT_EQ(bin.freeformItems.back().y, 99960);
}

TEST(BinTest, TwentyThousandItemsReconciledAtOnceStayOnTheCanvas) {
  constexpr std::uint64_t kCount = 20000;
  Bin bin;
  for (std::uint64_t id = 1; id <= kCount; ++id)
    bin.mediaIds.push_back(id);
  bin.RebuildIconOrder();
  // A bin without positions that already holds items places all of them on the first filing.
  bin.PlaceNewFreeformItem(kCount);
  ASSERT_EQ(bin.freeformItems.size(), kCount);
  ExpectFreeformValid(bin);
  EXPECT_EQ(bin.freeformItems[3679], (FreeformItem{3680, 736, 99960, kMedium}));
  EXPECT_EQ(bin.freeformItems[3680], (FreeformItem{3681, 0, 99960, kMedium}));

  bin.RemoveFromFreeform(1);
  bin.mediaIds.erase(bin.mediaIds.begin());
  bin.RemoveFromIconOrder(1);
  bin.mediaIds.push_back(kCount + 1);
  bin.RebuildIconOrder();
  bin.PlaceNewFreeformItem(kCount + 1);
  ASSERT_EQ(bin.freeformItems.size(), kCount);
  ExpectFreeformValid(bin);
}

}  // namespace
}  // namespace rhv::project
