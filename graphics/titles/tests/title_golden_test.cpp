#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/titles/title_rasterizer.h"

namespace rhv::gfx {
namespace {

// Golden pictures of titles set in the program's carried fonts, which the interface's private
// font configuration holds alone: the same pixels on every machine of the project. Set
// RHV_WRITE_GOLDEN to write them anew after an intended change.
const std::string kGoldenFolder = RHV_GOLDEN_DIR;

struct Golden {
  const char* name;
  TitleRenderRequest request;
};

TitleRenderRequest Base(std::u16string text) {
  TitleRenderRequest r;
  r.width = 320;
  r.height = 96;
  r.text = std::move(text);
  r.fontFamily = u"Urbanist";
  r.fontSize = 40;
  r.boxX = 10;
  r.boxY = 8;
  r.boxWidth = 300;
  r.boxHeight = 80;
  return r;
}

std::vector<Golden> Goldens() {
  Golden outlined{"outline_shadow", Base(u"Reelhaven")};
  outlined.request.strokeEnabled = true;
  outlined.request.strokeWidth = 2;
  outlined.request.strokeColor = {0.1f, 0.2f, 0.8f, 1.0f};
  outlined.request.shadowEnabled = true;
  outlined.request.shadowOpacity = 80;
  outlined.request.shadowBlur = 4;
  outlined.request.shadowOffsetX = 3;
  outlined.request.shadowOffsetY = 3;
  Golden plates{"line_plates", Base(u"Two lines\nof text")};
  plates.request.fontSize = 28;
  plates.request.lineHeight = 1.1f;
  plates.request.backgroundEnabled = true;
  plates.request.backgroundFit = 2;
  plates.request.backgroundRadius = 6;
  plates.request.paddingLeft = plates.request.paddingRight = 8;
  plates.request.backgroundColor = {0.9f, 0.3f, 0.1f, 0.9f};
  Golden units{"moved_units", Base(u"Pop up")};
  units.request.align = 0;
  TitleTreatmentRun first;
  first.begin = 0;
  first.end = 3;
  first.rotation = -12;
  TitleTreatmentRun second;
  second.begin = 4;
  second.end = 6;
  second.offsetY = -10;
  second.scaleX = second.scaleY = 1.3f;
  second.tint = 1;
  second.colour = {1, 0.8f, 0, 1};
  units.request.runs = {first, second};
  return {outlined, plates, units};
}

TEST(TitleGoldenTest, TitlesMatchTheirPictures) {
  TitleRasterizer rasterizer;
  const bool write = std::getenv("RHV_WRITE_GOLDEN") != nullptr;
  for (const Golden& golden : Goldens()) {
    const auto pixels = rasterizer.DrawPixels(golden.request);
    ASSERT_TRUE(pixels) << golden.name << ": " << rasterizer.LastError();
    const int width = golden.request.width, height = golden.request.height;
    const std::string path = kGoldenFolder + "/" + golden.name + ".png";
    if (write) {
      cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      for (int y = 0; y < height; ++y) {
        std::memcpy(cairo_image_surface_get_data(out) + y * cairo_image_surface_get_stride(out),
                    pixels->data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
      }
      cairo_surface_mark_dirty(out);
      EXPECT_EQ(cairo_surface_write_to_png(out, path.c_str()), CAIRO_STATUS_SUCCESS);
      cairo_surface_destroy(out);
      continue;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << path;
    ASSERT_EQ(cairo_image_surface_get_width(expected), width);
    ASSERT_EQ(cairo_image_surface_get_height(expected), height);
    int worst = 0;
    for (int y = 0; y < height; ++y) {
      const unsigned char* row =
          cairo_image_surface_get_data(expected) + y * cairo_image_surface_get_stride(expected);
      for (int x = 0; x < width * 4; ++x) {
        worst = std::max(worst, std::abs(int(row[x]) - int((*pixels)[static_cast<std::size_t>(y) * width * 4 + x])));
      }
    }
    cairo_surface_destroy(expected);
    EXPECT_LE(worst, 2) << golden.name;
  }
}

}  // namespace
}  // namespace rhv::gfx
