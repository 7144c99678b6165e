#include <gtest/gtest.h>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::ExpectConsistent;

// A bin holding `count` media items, placed on the grid as they were filed.
struct FreeformBin {
  explicit FreeformBin(int count) {
    bin = project.AddBin(u"Canvas", 0).id;
    for (int i = 0; i < count; ++i)
      items.push_back(AddMediaAt(project, u"/m" + Digits(i), bin));
  }
  static std::u16string Digits(int i) {
    std::u16string text;
    do {
      text.insert(text.begin(), static_cast<char16_t>(u'0' + i % 10));
      i /= 10;
    } while (i > 0);
    return text;
  }
  const Bin& Get() const { return *project.FindBin(bin); }
  void Place(std::size_t index, std::int32_t x, std::int32_t y) {
    FreeformItem& item = project.MutableBin(bin)->freeformItems[index];
    item.x = x;
    item.y = y;
  }
  Project project;
  std::uint64_t bin = 0;
  std::vector<std::uint64_t> items;
};

TEST(ProjectFreeformTest, AlignSnapsHalvesAwayFromZero) {
  struct Case {
    std::int32_t x, expected;
  };
  const Case cases[] = {{8, 16}, {-8, -16}, {7, 0}, {99999, 100000}, {-99999, -100000}, {24, 32}};
  for (const Case& c : cases) {
    FreeformBin canvas(1);
    canvas.Place(0, c.x, 0);
    EXPECT_TRUE(canvas.project.AlignFreeformItemsToGrid(canvas.bin, {})) << c.x;
    EXPECT_EQ(canvas.Get().freeformItems[0].x, c.expected) << c.x;
    EXPECT_FALSE(canvas.project.AlignFreeformItemsToGrid(canvas.bin, {}));
  }
  FreeformBin canvas(2);
  EXPECT_FALSE(canvas.project.AlignFreeformItemsToGrid(canvas.bin, {canvas.items[0], 999}));
  EXPECT_FALSE(
      canvas.project.AlignFreeformItemsToGrid(canvas.bin, {canvas.items[0], canvas.items[0]}));
  EXPECT_FALSE(canvas.project.AlignFreeformItemsToGrid(999, {}));
}

TEST(ProjectFreeformTest, MoveClampsAndBringsItemsToTheFront) {
  FreeformBin canvas(3);
  EXPECT_FALSE(canvas.project.MoveFreeformItems(canvas.bin, {canvas.items[0]}, 0, 0));
  EXPECT_FALSE(canvas.project.MoveFreeformItems(canvas.bin, {}, 5, 0));
  EXPECT_FALSE(canvas.project.MoveFreeformItems(canvas.bin, {999}, 5, 0));
  canvas.Place(0, 99990, 0);
  ASSERT_TRUE(canvas.project.MoveFreeformItems(canvas.bin, {canvas.items[0]}, 50, -20));
  const std::vector<FreeformItem>& items = canvas.Get().freeformItems;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.back(), (FreeformItem{canvas.items[0], 100000, -20, FreeformItemSize::kMedium}));
  EXPECT_EQ(items[0].itemId, canvas.items[1]);
  ASSERT_TRUE(canvas.project.MoveFreeformItems(canvas.bin, {canvas.items[0], canvas.items[1]},
                                               std::numeric_limits<std::int32_t>::min(), 0));
  EXPECT_EQ(canvas.Get().freeformItems[1].x, -100000);
  EXPECT_EQ(canvas.Get().freeformItems[1].itemId, canvas.items[1]);
  ExpectConsistent(canvas.project);
}

TEST(ProjectFreeformTest, ResetLaysSelectedItemsOutFromTheirSnappedCorner) {
  FreeformBin canvas(5);
  const std::int32_t xs[] = {37, 500, 600, 700, 800};
  const std::int32_t ys[] = {0, -9, 40, 50, 60};
  for (std::size_t i = 0; i < 5; ++i)
    canvas.Place(i, xs[i], ys[i]);
  ASSERT_TRUE(canvas.project.ResetFreeformItemsToGrid(canvas.bin, canvas.items));
  const FreeformPosition expected[] = {{32, -16}, {216, -16}, {400, -16}, {32, 120}, {216, 120}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(canvas.Get().freeformItems[i].x, expected[i].x) << i;
    EXPECT_EQ(canvas.Get().freeformItems[i].y, expected[i].y) << i;
  }
  EXPECT_FALSE(canvas.project.ResetFreeformItemsToGrid(canvas.bin, canvas.items));
}

TEST(ProjectFreeformTest, ResetOfEveryItemUsesASquareFromTheOrigin) {
  FreeformBin canvas(10);
  canvas.Place(0, 5000, 5000);
  ASSERT_TRUE(canvas.project.ResetFreeformItemsToGrid(canvas.bin, {}));
  const std::vector<FreeformItem>& items = canvas.Get().freeformItems;
  EXPECT_EQ(items[0].x, 0);
  EXPECT_EQ(items[3].x, 3 * 184);
  EXPECT_EQ(items[4].x, 0);
  EXPECT_EQ(items[4].y, 136);
  EXPECT_EQ(items[9].y, 2 * 136);
}

TEST(ProjectFreeformTest, SetSize) {
  FreeformBin canvas(2);
  EXPECT_FALSE(canvas.project.SetFreeformItemSize(canvas.bin, {}, FreeformItemSize::kLarge));
  EXPECT_FALSE(
      canvas.project.SetFreeformItemSize(canvas.bin, {canvas.items[0]}, FreeformItemSize::kMedium));
  ASSERT_TRUE(
      canvas.project.SetFreeformItemSize(canvas.bin, {canvas.items[1]}, FreeformItemSize::kLarge));
  EXPECT_EQ(canvas.Get().freeformItems[1].size, FreeformItemSize::kLarge);
  EXPECT_TRUE(canvas.project.SetFreeformItemSize(canvas.bin, {canvas.items[0]},
                                                 static_cast<FreeformItemSize>(3)));
  EXPECT_EQ(static_cast<int>(canvas.Get().freeformItems[0].size), 3);
}

TEST(ProjectFreeformTest, SaveRestoreAndDeleteLayouts) {
  FreeformBin canvas(2);
  Project& project = canvas.project;
  EXPECT_FALSE(project.SaveFreeformLayout(canvas.bin, u" \u00a0 "));
  ASSERT_TRUE(project.SaveFreeformLayout(canvas.bin, u"  Tidy  "));
  EXPECT_EQ(canvas.Get().freeformLayouts[0].name, u"Tidy");
  EXPECT_EQ(canvas.Get().activeFreeformLayout, u"Tidy");
  EXPECT_FALSE(project.SaveFreeformLayout(canvas.bin, u"Tidy"));

  ASSERT_TRUE(project.MoveFreeformItems(canvas.bin, {canvas.items[0]}, 300, 300));
  const std::uint64_t added = AddMediaAt(project, u"/late.mov", canvas.bin);
  const FreeformItem lateItem = canvas.Get().freeformItems.back();
  ASSERT_EQ(lateItem.itemId, added);
  ASSERT_TRUE(project.RestoreFreeformLayout(canvas.bin, u"Tidy"));
  const std::vector<FreeformItem>& items = canvas.Get().freeformItems;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (FreeformItem{canvas.items[0], 0, 0, FreeformItemSize::kMedium}));
  EXPECT_EQ(items[1].itemId, canvas.items[1]);
  EXPECT_EQ(items[2], lateItem);
  EXPECT_FALSE(project.RestoreFreeformLayout(canvas.bin, u"Tidy"));
  EXPECT_FALSE(project.RestoreFreeformLayout(canvas.bin, u"Missing"));

  EXPECT_FALSE(project.DeleteFreeformLayout(canvas.bin, u"Missing"));
  ASSERT_TRUE(project.DeleteFreeformLayout(canvas.bin, u"Tidy"));
  EXPECT_TRUE(canvas.Get().freeformLayouts.empty());
  EXPECT_TRUE(canvas.Get().activeFreeformLayout.empty());
  ExpectConsistent(project);
}

TEST(ProjectFreeformTest, OperationsPlaceItemsTheBinLacks) {
  FreeformBin canvas(2);
  canvas.project.MutableBin(canvas.bin)->freeformItems.clear();
  ASSERT_TRUE(
      canvas.project.SetFreeformItemSize(canvas.bin, {canvas.items[1]}, FreeformItemSize::kSmall));
  EXPECT_EQ(canvas.Get().freeformItems.size(), 2u);
}

}  // namespace
}  // namespace rhv::project
