#pragma once

#include <cstddef>
#include <span>

namespace crl::ui {

// One carried font file: its name in resources/fonts and its bytes.
struct EmbeddedFont {
  const char* name;
  const unsigned char* data;
  size_t size;
};

// The carried fonts in a fixed order: Urbanist Regular and Bold, Silkscreen Regular and Bold,
// unscii 16.
std::span<const EmbeddedFont> EmbeddedFonts();

}  // namespace crl::ui
