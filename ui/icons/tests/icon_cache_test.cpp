#include "ui/icons/icon_cache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crl::ui {
namespace {

constexpr char kSquare[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" width="64" height="64">)"
    R"(<rect x="0" y="0" width="16" height="16" fill="#ff0000"/></svg>)";
constexpr char kNoViewBox[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="24" height="24"/></svg>)";

struct Canvas {
  Canvas(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // B, G, R, A (premultiplied) of one pixel.
  std::vector<int> At(int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* p =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

TEST(IconSvgTest, ViewBoxesAreReadOrMissing) {
  struct Case {
    std::string svg;
    std::optional<Size> size;
  };
  const std::vector<Case> cases = {
      {R"(<svg viewBox="0 0 16 16">)", Size{16, 16}},
      {R"(<svg viewBox='2,2 20.5 10'>)", Size{20.5f, 10}},
      {R"(<svg viewBox="0 0 0 16">)", std::nullopt},
      {R"(<svg width="16">)", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto size = ReadSvgViewBoxSize(c.svg);
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.svg;
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
  }
}

TEST(IconSvgTest, ColoursBecomeTheCurrentColourAndStructureStays) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {R"x(<svg viewBox="0 0 8 8"><path fill="#123" stroke="red" fill-rule="evenodd"/></svg>)x",
       R"x(<svg viewBox="0 0 8 8" fill="currentColor" width="8" height="8"><path fill="currentColor" stroke="currentColor" fill-rule="evenodd"/></svg>)x"},
      {R"x(<svg viewBox="0 0 8 8" fill="none" width="99"><g stroke="url(#a)" fill='none'/></svg>)x",
       R"x(<svg viewBox="0 0 8 8" fill="none" width="8" height="8"><g stroke="url(#a)" fill='none'/></svg>)x"},
      {R"x(<svg viewBox="0 0 8 8"><path style="fill:#fff;stroke-width:2"/></svg>)x",
       R"x(<svg viewBox="0 0 8 8" fill="currentColor" width="8" height="8"><path style="fill:currentColor;stroke-width:2"/></svg>)x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareIconSvg(c.in, *ReadSvgViewBoxSize(c.in)), c.out);
  }
}

TEST(IconCacheTest, ParsesOncePerTemplateAndRecordsOncePerColour) {
  Canvas canvas(32, 32);
  IconCache cache;
  const Color white{1, 1, 1, 1};
  ASSERT_TRUE(cache.Draw(canvas.cr, kSquare, {0, 0, 16, 16}, white, 1));
  ASSERT_TRUE(cache.Draw(canvas.cr, kSquare, {0, 0, 16, 16}, white, 1));
  EXPECT_EQ(cache.DocumentsParsed(), 1u);
  EXPECT_EQ(cache.Recordings(), 1u);
  // The same colour under half opacity is another slot; five colours cycle the four slots.
  cache.Draw(canvas.cr, kSquare, {0, 0, 16, 16}, white, 0.5f);
  EXPECT_EQ(cache.Recordings(), 2u);
  for (float g : {0.1f, 0.2f, 0.3f, 0.4f}) {
    cache.Draw(canvas.cr, kSquare, {0, 0, 16, 16}, {0, g, 0, 1}, 1);
  }
  EXPECT_EQ(cache.Recordings(), 6u);
  cache.Draw(canvas.cr, kSquare, {0, 0, 16, 16}, white, 1);  // replaced meanwhile
  EXPECT_EQ(cache.Recordings(), 7u);
  EXPECT_EQ(cache.DocumentsParsed(), 1u);
}

TEST(IconCacheTest, IconsAreTintedFittedAndCentred) {
  Canvas canvas(40, 20);
  IconCache cache;
  // A 16 x 16 icon into 32 x 20: scale 1.25, 20 wide, centred at x 6 .. 26.
  ASSERT_TRUE(cache.Draw(canvas.cr, kSquare, {0, 0, 32, 20}, {0, 0, 1, 1}, 1));
  EXPECT_EQ(canvas.At(7, 10), (std::vector<int>{255, 0, 0, 255}));  // blue, not the red fill
  EXPECT_EQ(canvas.At(25, 19), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(canvas.At(5, 10), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(canvas.At(26, 10), (std::vector<int>{0, 0, 0, 0}));

  Canvas half(24, 24);
  ASSERT_TRUE(cache.Draw(half.cr, kNoViewBox, {0, 0, 24, 24}, {1, 1, 1, 0.5f}, 0.5f));
  const auto px = half.At(12, 12);
  EXPECT_NEAR(px[3], 64, 1);  // 0.5 x 0.5
  EXPECT_FALSE(cache.Draw(half.cr, "not svg at all", {0, 0, 24, 24}, {1, 1, 1, 1}, 1));
}

}  // namespace
}  // namespace crl::ui
