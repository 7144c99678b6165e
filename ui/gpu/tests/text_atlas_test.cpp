#include "ui/gpu/text_atlas.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/gpu/display_list.h"
#include "ui/theme/style.h"

namespace crl::ui::render {
namespace {

constexpr std::string_view kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
    "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" fill=\"#fff\"/></svg>";

TEST(TextAtlasTest, ShelvesKeepAPixelBetweenSprites) {
  TextAtlas atlas;
  int32_t x = 0, y = 0;
  ASSERT_TRUE(atlas.Allocate(100, 20, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  ASSERT_TRUE(atlas.Allocate(50, 30, x, y));
  EXPECT_EQ(x, 102);
  EXPECT_EQ(y, 1);
  ASSERT_TRUE(atlas.Allocate(2000, 10, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 32);
  // Wider than the atlas can ever hold: refused, and the atlas is not full.
  EXPECT_FALSE(atlas.Allocate(2047, 10, x, y));
  EXPECT_FALSE(atlas.Full());
  atlas.Reset();
  ASSERT_TRUE(atlas.Allocate(2046, 10, x, y));
  // Taller than what is left: the atlas is full until the next frame.
  ASSERT_TRUE(atlas.Allocate(10, 2000, x, y));
  EXPECT_FALSE(atlas.Allocate(2040, 100, x, y));
  EXPECT_TRUE(atlas.Full());
  atlas.BeginFrame();
  EXPECT_FALSE(atlas.Full());
  EXPECT_EQ(atlas.FullResets(), 1u);
}

TEST(TextAtlasTest, TextSpritesAreCachedPerRunAndFlags) {
  TextAtlas atlas;
  DisplayList list;
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Timeline", 13, 0, 0);
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Timeline", 13, 0, TextAlignFlags(1, 1));
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"    ", 13, 0, 0);
  const uint64_t before = atlas.Generation();
  const AtlasSprite a = atlas.TextSprite(list, list.TextRuns()[0], 1);
  ASSERT_TRUE(a.valid);
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_GT(a.advance, 20);
  EXPECT_GT(atlas.Generation(), before);
  EXPECT_TRUE(atlas.TextSprite(list, list.TextRuns()[0], 1).valid);
  EXPECT_EQ(atlas.Hits(), 1u);
  atlas.TextSprite(list, list.TextRuns()[1], 1);
  EXPECT_EQ(atlas.SpriteCount(), 2u);
  // Spaces leave no ink: invalid, and not kept.
  EXPECT_FALSE(atlas.TextSprite(list, list.TextRuns()[2], 1).valid);
  EXPECT_FALSE(atlas.TextSprite(list, list.TextRuns()[2], 1).valid);
  EXPECT_EQ(atlas.SpriteCount(), 2u);
  // Twice the scale: twice the pixels, the same size in DIPs.
  const AtlasSprite big = atlas.TextSprite(list, list.TextRuns()[0], 2);
  EXPECT_NEAR(big.advance, a.advance, 0.5f);
  EXPECT_GT(big.pieces[0].right - big.pieces[0].left, a.pieces[0].right - a.pieces[0].left);
}

TEST(TextAtlasTest, TextWiderThanTheAtlasIsSplitIntoPieces) {
  TextAtlas atlas;
  DisplayList list;
  list.Text({0, 0, 5000, 200}, 0xFFFFFFFFu, std::u16string(60, u'W'), 60, 0, 0);
  const AtlasSprite wide = atlas.TextSprite(list, list.TextRuns()[0], 1);
  ASSERT_TRUE(wide.valid);
  ASSERT_GE(wide.pieces.size(), 2u);
  float covered = 0;
  for (const AtlasPiece& p : wide.pieces) {
    EXPECT_FLOAT_EQ(p.x, covered);
    covered += p.width;
  }
  EXPECT_FLOAT_EQ(covered, wide.width);
  EXPECT_GT(wide.width, 2046);
}

TEST(TextAtlasTest, AFullAtlasKeepsWhatTheLastFrameDrew) {
  TextAtlas atlas;
  DisplayList list;
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Kept", 13, 0, 0);
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Dropped", 13, 0, 0);
  list.Text({0, 0, 100, 20}, 0xFFFFFFFFu, u"Fresh", 13, 0, 0);
  atlas.TextSprite(list, list.TextRuns()[1], 1);
  atlas.BeginFrame();
  atlas.BeginFrame();  // "Dropped" was not drawn in the last frame
  ASSERT_TRUE(atlas.TextSprite(list, list.TextRuns()[0], 1).valid);
  int32_t x = 0, y = 0;
  while (atlas.Allocate(2000, 200, x, y)) {
  }
  ASSERT_TRUE(atlas.Full());
  EXPECT_FALSE(atlas.TextSprite(list, list.TextRuns()[2], 1).valid);  // no room this frame
  atlas.BeginFrame();
  EXPECT_FALSE(atlas.Full());
  EXPECT_EQ(atlas.SpriteCount(), 1u);
  const uint64_t hits = atlas.Hits();
  const AtlasSprite kept = atlas.TextSprite(list, list.TextRuns()[0], 1);
  EXPECT_TRUE(kept.valid);
  EXPECT_EQ(atlas.Hits(), hits + 1);
  EXPECT_FLOAT_EQ(kept.pieces[0].left, 1.0f / TextAtlas::kSize);
  // The moved pixels came along.
  bool ink = false;
  for (int32_t row = 1; row < 10 && !ink; ++row) {
    for (int32_t col = 1; col < 40; ++col)
      ink = ink || atlas.Pixels()[static_cast<size_t>(row) * TextAtlas::kSize + col] != 0;
  }
  EXPECT_TRUE(ink);
}

TEST(TextAtlasTest, AStyleChangeClearsTheAtlasAtTheNextFrame) {
  TextAtlas atlas;
  ASSERT_TRUE(atlas.IconSprite(kSquare, 24, 1).valid);
  atlas.BeginFrame();
  EXPECT_EQ(atlas.SpriteCount(), 1u);
  ApplyStyle(CurrentStyle());
  atlas.BeginFrame();
  EXPECT_EQ(atlas.SpriteCount(), 0u);
}

TEST(TextAtlasTest, IconsAreRasterisedAtTheirPixelSize) {
  TextAtlas atlas;
  const AtlasSprite icon = atlas.IconSprite(kSquare, 24, 1.25f);
  ASSERT_TRUE(icon.valid);
  EXPECT_FLOAT_EQ(icon.width, 24);
  EXPECT_FLOAT_EQ(icon.height, 24);
  ASSERT_EQ(icon.pieces.size(), 1u);
  EXPECT_FLOAT_EQ((icon.pieces[0].right - icon.pieces[0].left) * TextAtlas::kSize, 30);
  // The square's middle is covered, its margin is not.
  const size_t x = static_cast<size_t>(icon.pieces[0].left * TextAtlas::kSize);
  const size_t y = static_cast<size_t>(icon.pieces[0].top * TextAtlas::kSize);
  EXPECT_EQ(atlas.Pixels()[(y + 15) * TextAtlas::kSize + x + 15], 255);
  EXPECT_EQ(atlas.Pixels()[(y + 1) * TextAtlas::kSize + x + 1], 0);
  EXPECT_FALSE(atlas.IconSprite("", 24, 1).valid);
  EXPECT_FALSE(atlas.IconSprite(kSquare, 0, 1).valid);
  EXPECT_FALSE(atlas.IconSprite("<not svg", 24, 1).valid);
}

}  // namespace
}  // namespace crl::ui::render
