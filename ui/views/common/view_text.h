#pragma once

#include <string_view>

#include "ui/core/element.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// Text measured the way an element's window will draw it: through the window's renderer while
// the element has one, else through the text engine's caches (layout before the element is
// shown). `literal` texts skip the interface-language lookup.
Size MeasureViewText(const Element& element, std::u16string_view text, float size, bool bold,
                     bool literal, TextKind kind = kTextInterface);

// The same against a renderer a painter already holds.
Size MeasureWith(Renderer* renderer, std::u16string_view text, float size, bool bold, bool literal,
                 TextKind kind = kTextInterface);

}  // namespace crl::ui
