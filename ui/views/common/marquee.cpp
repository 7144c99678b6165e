#include "ui/views/common/marquee.h"

#include "platform/time/monotonic_clock.h"
#include "ui/theme/style.h"

namespace crl::ui {

void DrawMarquee(Renderer& renderer, const Rect& rect) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const Style& s = CurrentStyle();
  renderer.FillRect(rect, {s.accent.r, s.accent.g, s.accent.b, 0.12f});
  renderer.DrawRect(rect, s.textOverMediaShadow, 1);
  renderer.DrawDashedRect(rect, s.textOverMedia, 1, 4,
                          static_cast<float>(platform::MonotonicMilliseconds() % 16));
}

}  // namespace crl::ui
