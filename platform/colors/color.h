#pragma once

#include <string>
#include <string_view>

namespace crl {

// Straight (not premultiplied) colour, each component nominally 0 to 1.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  friend bool operator==(const Color&, const Color&) = default;
};

// The same colour with another alpha.
inline Color WithAlpha(Color color, float alpha) {
  color.a = alpha;
  return color;
}

// Reads "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (the "#" optional, white space around it
// allowed). Leaves out untouched and returns false for anything else.
bool ParseHexColor(std::u16string_view text, Color& out);

// "#RRGGBB" in upper-case hex, or "#RRGGBBAA" when alpha is below 1. Components are clamped to
// 0..1 first; a component that is not a number counts as 0.
std::u16string FormatHexColor(const Color& color);

}  // namespace crl
