#include "ui/decorations/ornament_shapes.h"

namespace crl::ui {

int32_t ColorStepCount(const Color& a, const Color& b) {
  const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
  // Colours a little out of range still count; steps beyond any gradient's band cap do not
  // matter, and the cap keeps the rounding in range.
  return shapes::RoundClamped(d * 255.0f, 0, 1 << 20);
}

#define CRL_UI_ORNAMENT_SHAPES_INSTANTIATE(T)                                                 \
  template void FillLinearGradient(T&, const Rect&, const Color&, const Color&, bool, float); \
  template void FillGradientStops(T&, const Rect&, const Color*, size_t, bool, float);        \
  template void FillSoftGlow(T&, Point, float, const Color&, float, float);                   \
  template void FillArcBand(T&, Point, float, float, float, float, const Color&, float);      \
  template void FillPieSlice(T&, Point, float, float, float, const Color&);                   \
  template void FillWaveRibbon(T&, const Rect&, float, float, float, float, const Color&,     \
                               const Color&, float, bool);                                    \
  template void FillHeart(T&, Point, float, const Color&);                                    \
  template void FillStar(T&, Point, float, float, const Color&);
CRL_UI_ORNAMENT_SHAPES_INSTANTIATE(Renderer)
CRL_UI_ORNAMENT_SHAPES_INSTANTIATE(RasterCanvas)
#undef CRL_UI_ORNAMENT_SHAPES_INSTANTIATE

}  // namespace crl::ui
