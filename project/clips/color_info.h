#pragma once

#include <cstdint>

namespace rhv::project {

// Colour tags of a picture. Any number outside a table reads as auto.
enum class ColorMatrix : std::uint8_t {
  Auto = 0,
  Rgb = 1,
  Bt601 = 2,
  Bt709 = 3,
  Bt2020 = 4,
};

enum class ColorRange : std::uint8_t {
  Auto = 0,
  Limited = 1,
  Full = 2,
};

enum class ColorTransfer : std::uint8_t {
  Auto = 0,
  Srgb = 1,
  Bt1886 = 2,
  Gamma22 = 3,
  Linear = 4,
  Pq = 5,
  Hlg = 6,
};

enum class ColorPrimaries : std::uint8_t {
  Auto = 0,
  Bt601 = 1,
  Bt709 = 2,
  Bt2020 = 3,
  Dcip3 = 4,
};

// How a picture's numbers are to be read as colour; auto leaves the choice to the decoder.
struct ColorInfo {
  ColorMatrix matrix = ColorMatrix::Auto;
  ColorRange range = ColorRange::Auto;
  ColorTransfer transfer = ColorTransfer::Auto;
  ColorPrimaries primaries = ColorPrimaries::Auto;
  std::uint8_t bitDepth = 8;

  friend bool operator==(const ColorInfo&, const ColorInfo&) = default;
};

}  // namespace rhv::project
