#include "ui/views/common/view_text.h"

#include "ui/text/text_engine.h"

namespace crl::ui {

Size MeasureWith(Renderer* renderer, std::u16string_view text, float size, bool bold, bool literal,
                 TextKind kind) {
  if (renderer) return renderer->MeasureText(text, size, bold, 1e6f, kind, false, literal);
  return MeasureTextCached(text, size, bold, 1e6f, kind, !literal, false);
}

Size MeasureViewText(const Element& element, std::u16string_view text, float size, bool bold,
                     bool literal, TextKind kind) {
  return MeasureWith(element.RendererOf(), text, size, bold, literal, kind);
}

}  // namespace crl::ui
