#include "ui/views/common/focus_ring.h"

#include "platform/colors/color.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {

void PaintFocusRing(Renderer& renderer, const Rect& area) {
  const Style& st = CurrentStyle();
  ChromeSurface ring;
  ring.bounds = {area.x + 0.5f, area.y + 0.5f, area.width - 1, area.height - 1};
  ring.state = kChromeFocused;
  ring.borderColor = WithAlpha(st.focusRing, 0.5f);
  ring.borderWidth = st.focusRingWidth;
  CurrentChromePainter().PaintSurface(renderer, kChromeFocusBorder, ring);
}

}  // namespace crl::ui
