#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/cairo/cairo_renderer.h"

namespace crl::ui {

// A small offscreen renderer with one frame open on a transparent target.
class CairoRendererTest : public ::testing::Test {
 protected:
  void Open(uint32_t w, uint32_t h, float dpi = 96) {
    NativeSurface s;
    s.pixelWidth = w;
    s.pixelHeight = h;
    ASSERT_TRUE(r.Initialize(s, false));
    r.SetDpi(dpi);
    ASSERT_TRUE(r.BeginFrame());
    r.Clear({0, 0, 0, 0});
  }
  // B, G, R, A of one pixel of the target.
  std::vector<int> At(uint32_t x, uint32_t y) {
    std::vector<uint8_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(r.ReadBackTarget(px, w, h));
    const uint8_t* p = &px[(size_t{y} * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Every pixel's alpha, row by row, as one string of '#' (opaque), '+' (partial), '.' (empty).
  std::string Mask() {
    std::vector<uint8_t> px;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(r.ReadBackTarget(px, w, h));
    std::string out;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t a = px[(size_t{y} * w + x) * 4 + 3];
        out += a == 255 ? '#' : a == 0 ? '.' : '+';
      }
      out += '\n';
    }
    return out;
  }
  CairoRenderer r;
};

}  // namespace crl::ui
