#include "ui/gpu/display_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::ui::render {
namespace {

TEST(ColorToArgbTest, ChannelsClampAndRoundHalfUp) {
  EXPECT_EQ(ColorToArgb({1, 0.5f, 0, 1}), 0xFFFF8000u);
  EXPECT_EQ(ColorToArgb({2, -1, 0, 0.5f}), 0x80FF0000u);
  EXPECT_EQ(ColorToArgb({0, 0, 0, 0}), 0u);
}

TEST(DisplayListTest, CommandsCarryTheirStateAndOpacityScalesAlpha) {
  DisplayList list;
  list.FillRect({1, 2, 3, 4}, 0xFF112233u);
  list.PushOpacity(0.5f);
  list.FillRect({1, 2, 3, 4}, 0xFF112233u);
  list.PopOpacity();
  list.PopOpacity();  // the base entry stays
  list.FillRect({1, 2, 3, 4}, 0x80112233u);
  const auto& c = list.Commands();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].color, 0xFF112233u);
  EXPECT_EQ(c[1].color, 0x80112233u);  // 255 x 0.5 + 0.5 = 128
  EXPECT_EQ(c[2].color, 0x80112233u);
  EXPECT_EQ(list.CurrentOpacity(), 1);

  list.StrokeRoundedRect({0, 0, 10, 10}, 2, 0xFFFFFFFFu, 300);
  EXPECT_EQ(list.Commands().back().extra, 65533u);
  list.StrokeRoundedRect({0, 0, 10, 10}, 2, 0xFFFFFFFFu, 0);
  EXPECT_EQ(list.Commands().back().extra, 0u);
  EXPECT_EQ(list.Commands().back().flags, kCommandStroked);
  list.FillCircle({10, 20}, 5, 0xFF000000u);
  EXPECT_EQ(list.Commands().back().geometry, (std::array<float, 4>{5, 15, 10, 10}));
  list.FillPattern({0, 0, 8, 8}, 0xFF000000u, 3, 0);
  EXPECT_EQ(list.Commands().back().param, 1);

  list.Text({0, 0, 50, 10}, 0xFFFFFFFFu, u"Hi", 12, 1, kTextBold | TextAlignFlags(1, 1));
  list.Text({0, 0, 50, 10}, 0xFFFFFFFFu, u"there", 12, 0, 0);
  ASSERT_EQ(list.TextRuns().size(), 2u);
  EXPECT_EQ(list.TextOf(list.TextRuns()[1]), u"there");
  EXPECT_EQ(list.TextRuns()[0].flags, 1 | 8 | 32);
  EXPECT_TRUE(list.TextOf(TextRun{5, 100, 0, 0, 0}).empty());
  list.Icon({0, 0, 16, 16}, 0xFFFFFFFFu, "<svg/>");
  EXPECT_EQ(list.IconMarkup(list.Icons()[0]), "<svg/>");
  EXPECT_TRUE(list.IconMarkup(IconRef{3, 10}).empty());
}

TEST(DisplayListTest, ClipsIntersectAndReuseEntries) {
  DisplayList list;
  list.PushClip({0, 0, 100, 100});
  EXPECT_EQ(list.Clips().size(), 2u);
  list.PushClip({-50, -50, 500, 500});  // contains the current clip: no new entry
  EXPECT_EQ(list.Clips().size(), 2u);
  list.PushClip({200, 10, 20, 20});  // outside: an empty clip
  EXPECT_EQ(list.CurrentClip(), (ClipRect{200, 10, 0, 20}));
  list.PopClip();
  list.PopClip();
  list.PushTransform({2, 0, 0, 2, 10, 0});
  list.PushClip({0, 0, 10, 10});
  EXPECT_EQ(list.CurrentClip(), (ClipRect{10, 0, 20, 20}));
  list.FillRect({0, 0, 1, 1}, 0xFF000000u);
  EXPECT_EQ(list.Commands().back().transform, 1);
  EXPECT_EQ(list.Commands().back().clip, list.Clips().size() - 1);
  for (int i = 0; i < 10; ++i) {
    list.PopClip();
    list.PopTransform();
  }
  EXPECT_EQ(list.CurrentClip().width, 20000000.0f);
}

TEST(DisplayListTest, TrianglesRejectDegenerateOnes) {
  DisplayList list;
  EXPECT_FALSE(list.Triangle({0, 0}, {1, 1}, {2, 2}, 0xFF000000u, 7));
  EXPECT_TRUE(list.Triangle({0, 0}, {4, 0}, {0, 3}, 0xFF000000u, 7));
  ASSERT_EQ(list.Commands().size(), 1u);
  EXPECT_EQ(list.Commands()[0].geometry, (std::array<float, 4>{0, 0, 4, 3}));
  EXPECT_EQ(list.Triangles()[0].outerEdges, 7u);
}

TEST(DisplayListTest, FinalizeGroupsRunsOfOneBatchClass) {
  DisplayList list;
  list.Finalize();
  EXPECT_TRUE(list.Finalized());
  EXPECT_TRUE(list.Runs().empty());
  list.FillRect({0, 0, 1, 1}, 0xFF000000u);
  EXPECT_FALSE(list.Finalized());
  list.FillRect({0, 0, 1, 1}, 0xFF000000u);
  list.FillRoundedRect({0, 0, 1, 1}, 1, 0xFF000000u);
  list.Text({0, 0, 1, 1}, 0xFF000000u, u"a", 10, 0, 0);
  list.ImageFull({0, 0, 1, 1}, 3, 0.5f);
  list.ImageWithColorMatrix({0, 0, 1, 1}, 3, 1, 0, 0, 1, 1, ColorMatrix{}, true);
  list.Finalize();
  const auto& runs = list.Runs();
  ASSERT_EQ(runs.size(), 4u);
  const uint8_t classes[] = {1, 2, 3, 4};
  const int32_t counts[] = {2, 1, 1, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runs[i].batchClass, classes[i]);
    EXPECT_EQ(runs[i].count, counts[i]);
  }
  // The identity comes first in the matrix table; the image points past it.
  ASSERT_EQ(list.ColorMatrices().size(), 2u);
  EXPECT_EQ(list.ColorMatrices()[0][0], 1);
  EXPECT_EQ(list.Images()[1].colorMatrix, 1u);
  EXPECT_EQ(list.Images()[1].applyColorMatrix, 1);
  EXPECT_EQ(list.Commands()[4].param, 0.5f);
  list.Reset();
  EXPECT_TRUE(list.Commands().empty());
  EXPECT_EQ(list.Clips().size(), 1u);
}

TEST(DisplayListPoolTest, SlotsMoveThroughTheirStatesOldestFirst) {
  DisplayListPool pool(3);
  DisplayList* a = pool.Acquire();
  ASSERT_NE(a, nullptr);
  a->FillRect({0, 0, 1, 1}, 0xFF000000u);
  pool.Submit(a);
  EXPECT_TRUE(a->Finalized());
  DisplayList* b = pool.Acquire();
  pool.Submit(b);
  EXPECT_EQ(pool.TakeReady(), a);  // acquired first
  DisplayList* c = pool.Acquire();
  ASSERT_NE(c, nullptr);
  pool.Submit(c);
  EXPECT_EQ(pool.Acquire(), nullptr);  // a rendering, b and c ready
  EXPECT_EQ(pool.FailedAcquisitions(), 1u);
  pool.Release(a);
  pool.Release(a);  // already free: nothing
  pool.Submit(a);   // not recording: nothing
  EXPECT_EQ(pool.TakeReady(), b);
  EXPECT_EQ(pool.TakeReady(), c);
  EXPECT_EQ(pool.TakeReady(), nullptr);
  EXPECT_EQ(pool.Taken(), 3u);
}

TEST(DisplayListPoolTest, AListNeverSubmittedIsTakenBackOnceNoSlotIsFree) {
  DisplayListPool pool(2);
  for (int frame = 0; frame < 5; ++frame) {
    DisplayList* list = pool.Acquire();
    ASSERT_NE(list, nullptr) << frame;
    EXPECT_TRUE(list->Commands().empty());
    list->FillRect({0, 0, 1, 1}, 0xFF000000u);  // and the frame is abandoned
  }
  // The first two frames found free slots; each later one took back the oldest abandoned list.
  EXPECT_EQ(pool.Reclaimed(), 3u);
  EXPECT_EQ(pool.FailedAcquisitions(), 0u);
  EXPECT_EQ(DisplayListPool(0).Acquire() != nullptr, true);  // at least two slots
}

TEST(DisplayListPoolTest, TwoRecordersKeepTheirOwnLists) {
  DisplayListPool pool(3);
  DisplayList* first = pool.Acquire();
  ASSERT_NE(first, nullptr);
  first->FillRect({0, 0, 1, 1}, 0xFF000000u);
  DisplayList* second = pool.Acquire();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->Commands().size(), 1u) << "the second recorder must not reset the first";
  second->FillRect({0, 0, 2, 2}, 0xFFFFFFFFu);
  pool.Submit(first);
  pool.Submit(second);
  EXPECT_EQ(pool.TakeReady(), first);
  EXPECT_EQ(pool.TakeReady(), second);
  EXPECT_EQ(first->Commands().size(), 1u);
  EXPECT_EQ(pool.Reclaimed(), 0u);
  // With every slot busy and one recording, that one is the list taken back.
  DisplayList* third = pool.Acquire();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(pool.Acquire(), third);
  EXPECT_EQ(pool.Reclaimed(), 1u);
  pool.Submit(third);
  EXPECT_EQ(pool.Acquire(), nullptr) << "ready and rendering lists are never taken back";
  EXPECT_EQ(pool.FailedAcquisitions(), 1u);
}

}  // namespace
}  // namespace crl::ui::render
