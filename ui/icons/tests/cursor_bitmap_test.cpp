#include "ui/icons/cursor_bitmap.h"

#include <gtest/gtest.h>

#include "ui/render/cursor_kind.h"

namespace crl::ui {
namespace {

TEST(CursorBitmapTest, SideAndHotspotFollowTheClampedScale) {
  struct Case {
    int32_t kind;
    float scale;
    int32_t side, hotspotX, hotspotY;
  };
  const Case cases[] = {
      {kCursorNotAllowed, 1, 32, 16, 16},  {kCursorNotAllowed, 0.25f, 16, 8, 8},
      {kCursorNotAllowed, 6, 128, 64, 64}, {kCursorEyedropper, 1.5f, 48, 6, 42},
      {kCursorPenAdd, 1, 32, 5, 5},        {kCursorTrackSelectBackward, 1.25f, 40, 31, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.scale);
    const CursorBitmap b = RenderCursorBitmap(c.kind, c.scale);
    EXPECT_EQ(b.width, c.side);
    EXPECT_EQ(b.height, c.side);
    EXPECT_EQ(b.hotspotX, c.hotspotX);
    EXPECT_EQ(b.hotspotY, c.hotspotY);
    EXPECT_EQ(b.pixels.size(), static_cast<size_t>(c.side) * c.side);
  }
  for (int32_t kind : {0, 1, 2, 3, 4, 5, 25, 29, 30, 31, -1})
    EXPECT_TRUE(RenderCursorBitmap(kind, 1).pixels.empty()) << kind;
}

TEST(CursorBitmapTest, ShapesHaveADarkOutlineAroundTheirColour) {
  // The red circle of "not allowed": its stroke is red, with dark pixels just outside it.
  const CursorBitmap b = RenderCursorBitmap(kCursorNotAllowed, 1);
  ASSERT_EQ(b.width, 32);
  int red = 0, dark = 0, clear = 0;
  for (uint32_t p : b.pixels) {
    const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
    if (a == 255 && r > 200 && g < 110) ++red;
    if (a > 200 && r < 40 && g < 40) ++dark;
    if (a == 0) ++clear;
  }
  EXPECT_GT(red, 30);
  EXPECT_GT(dark, 20);
  EXPECT_GT(clear, 100);
  // The centre column at the top: transparent, then the dark halo, then the red ring.
  EXPECT_EQ(b.pixels[16] >> 24, 0u);
  bool sawDark = false, sawRedAfterDark = false;
  for (int y = 0; y < 16; ++y) {
    const uint32_t p = b.pixels[static_cast<size_t>(y) * 32 + 16];
    if ((p >> 24) > 200 && ((p >> 16) & 0xFF) < 40) sawDark = true;
    if (sawDark && (p >> 24) == 255 && ((p >> 16) & 0xFF) > 200) sawRedAfterDark = true;
  }
  EXPECT_TRUE(sawRedAfterDark);
}

}  // namespace
}  // namespace crl::ui
