// Item rectangles as a project file may hold them (any bit pattern, NaN and infinities included)
// fed to the canvas view, its spatial index, painting list, hit testing and fitting.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/controls/views/canvas_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<crl::Rect> rects;
  for (size_t at = 0; at + 16 <= size && rects.size() < 512; at += 16) {
    float v[4];
    std::memcpy(v, data + at, sizeof(v));
    rects.push_back({v[0], v[1], v[2], v[3]});
  }
  // Enough items for the spatial index whatever the input's length.
  const size_t given = rects.size();
  while (given > 0 && rects.size() < 64) {
    const crl::Rect repeated = rects[rects.size() % given];
    rects.push_back(repeated);
  }
  crl::ui::CanvasView view;
  view.bounds = {0, 0, 400, 300};
  if (view.SetItems(rects)) {
    view.ZoomToFit();
    (void)view.PaintList();
    (void)view.IndexAt({200, 150});
  }
  return 0;
}
