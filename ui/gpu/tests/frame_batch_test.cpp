#include "ui/gpu/frame_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/gpu/display_list.h"
#include "ui/gpu/text_atlas.h"

namespace crl::ui::render {
namespace {

TEST(FrameBatchTest, AListNotFinalisedBuildsNothing) {
  DisplayList list;
  list.FillRect({0, 0, 1, 1}, 0xFF000000u);
  FrameBatch batch;
  batch.Build(list, nullptr, 1);
  EXPECT_FALSE(batch.Built());
  EXPECT_TRUE(batch.Instances().empty());
}

TEST(FrameBatchTest, ShapesOfOneClassShareARange) {
  DisplayList list;
  list.PushClip({0, 0, 50, 40});
  for (int i = 0; i < 4; ++i)
    list.FillRect({static_cast<float>(i), 0, 1, 1}, 0xFF000000u);
  list.FillCircle({5, 5}, 2, 0xFF00FF00u);
  list.StrokeRoundedRect({0, 0, 10, 10}, 3, 0xFFFFFFFFu, 2);
  list.Triangle({0, 0}, {4, 0}, {0, 3}, 0xFF0000FFu, 5);
  list.Finalize();
  FrameBatch batch;
  batch.Build(list, nullptr, 1);
  ASSERT_EQ(batch.Ranges().size(), 3u);
  EXPECT_EQ(batch.Ranges()[0].count, 5);
  EXPECT_EQ(batch.Ranges()[0].image, -1);
  const auto& in = batch.Instances();
  ASSERT_EQ(in.size(), 7u);
  EXPECT_EQ(in[0].clip, (std::array<float, 4>{0, 0, 50, 40}));
  EXPECT_EQ(in[4].kind, kInstanceCircle);
  EXPECT_EQ(in[4].param0, 2);
  EXPECT_EQ(in[5].kind, kInstanceRoundedRect);
  EXPECT_EQ(in[5].param1, 2);  // 512 / 256
  EXPECT_EQ(in[6].kind, kInstanceTriangle);
  EXPECT_EQ(in[6].extra, (std::array<float, 4>{0, 3, 5, 0}));
  EXPECT_EQ(batch.Transforms().size(), 1u);
}

TEST(FrameBatchTest, ImagesBreakRangesWhereTheImageChanges) {
  struct Case {
    std::vector<int32_t> images;
    size_t ranges;
    int32_t deferred;
  };
  const Case cases[] = {{{1, 2, 1}, 3, 0}, {{1, 1, 2}, 2, 0}, {{1, -1, 1}, 1, 1}};
  for (const Case& c : cases) {
    DisplayList list;
    list.PushOpacity(0.5f);
    for (int32_t image : c.images)
      list.ImageFull({0, 0, 10, 10}, image, 1);
    list.Finalize();
    FrameBatch batch;
    batch.Build(list, nullptr, 1);
    EXPECT_EQ(batch.Ranges().size(), c.ranges);
    EXPECT_EQ(batch.Deferred(), c.deferred);
    EXPECT_EQ(batch.Instances()[0].color, 0x80FFFFFFu);  // white at the opacity
  }
}

TEST(FrameBatchTest, TextAndIconsBecomeSnappedAtlasQuads) {
  DisplayList list;
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Clip", 13, 0, TextAlignFlags(1, 1));
  list.Icon({0.2f, 0, 24, 16}, 0xFFFFFFFFu,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><rect width=\"24\" "
            "height=\"24\"/></svg>");
  list.Finalize();
  FrameBatch without;
  without.Build(list, nullptr, 1.5f);
  EXPECT_EQ(without.Deferred(), 2);
  EXPECT_TRUE(without.Instances().empty());

  TextAtlas atlas;
  FrameBatch batch;
  batch.Build(list, &atlas, 1.5f);
  ASSERT_EQ(batch.Instances().size(), 2u);
  const GpuInstance& text = batch.Instances()[0];
  const AtlasSprite sprite = atlas.TextSprite(list, list.TextRuns()[0], 1.5f);
  const float x = 0 + (100 - sprite.advance) * 0.5f + sprite.offsetX;
  EXPECT_FLOAT_EQ(text.rect[0], std::round(x * 1.5f) / 1.5f);
  EXPECT_EQ(text.kind, kInstanceSprite);
  EXPECT_EQ(text.param0, 1);
  EXPECT_EQ(text.clip[0], 0);
  EXPECT_EQ(text.clip[2], 100);  // the layout rectangle limits it sideways
  const GpuInstance& icon = batch.Instances()[1];
  EXPECT_FLOAT_EQ(icon.rect[2], 16);  // drawn at the short side
  EXPECT_FLOAT_EQ(icon.rect[0], std::round((0.2f + 4) * 1.5f) / 1.5f);
  EXPECT_EQ(icon.param0, 0);
  EXPECT_EQ(batch.Deferred(), 0);
}

}  // namespace
}  // namespace crl::ui::render
