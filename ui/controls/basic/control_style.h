#pragma once

#include <string_view>

#include "platform/colors/color.h"
#include "ui/core/element.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"
#include "ui/views/common/marquee.h"

namespace crl::ui {

// WCAG contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05), L1 the lighter.
double ContrastRatio(const Color& a, const Color& b);

// Of two candidates, the one that reads better on `background` (the first on a tie) when it
// reaches a ratio of 4.5; otherwise black on a light background (luminance above 0.18), else
// white.
Color PickContrastingColor(const Color& background, const Color& first, const Color& second);

// a + (b - a) x t on every channel, alpha included.
Color MixColor(const Color& a, const Color& b, float t);

// Whether a colour shows at all (alpha above 0.001).
inline bool IsVisibleColor(const Color& c) { return c.a > 0.001f; }

// The font size of a control's text: its size token, else its own size when above 0, else the
// body size.
float ControlFontSize(const Element& element);

// The text colour of a control: its colour token, else its own colour when set, else `fallback`;
// with a contrast-background token, the primary text colour replaces one that reads below 4.5
// against that background.
Color ControlTextColor(const Element& element, const Color& fallback);

// Draws a text broken onto lines that fit the rectangle's width (at spaces and after hyphens and
// slashes), one line height apart from the top, aligned per line; lines below the rectangle are
// left out.
void DrawWrappedText(Renderer& renderer, std::u16string_view text, const Rect& rect,
                     const Color& color, float size, bool bold, int32_t horizontal, bool literal);

// The keyboard focus border around `rect` in the style's focus ring colour and width, with the
// given corner radius; an `alpha` of 0 or more replaces the colour's opacity.
void PaintFocusBorder(Renderer& renderer, const Rect& rect, float cornerRadius, float alpha = -1);

// Whole wheel notches of an event, for fields that step once per notch. Precise deltas build up
// in `remainder` (120 a notch) while the modifiers in `mask` stay the same; a plain wheel event is
// one notch of its sign. Nothing (false) for a zero delta, which also clears the remainder.
bool WheelNotches(const PointerEvent& e, KeyMod mask, double& remainder, KeyMod& modifiers,
                  int64_t& notches);

}  // namespace crl::ui
