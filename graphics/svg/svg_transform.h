#pragma once

#include <string_view>

namespace rhv::media {

// A 2 × 3 transform mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct SvgTransform {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;

  bool operator==(const SvgTransform&) const = default;
};

// The transform that applies `first`, then `then`.
SvgTransform MultiplySvgTransforms(const SvgTransform& first, const SvgTransform& then);

// Makes `t` apply `s` first: t becomes s multiplied by t.
void PremultiplySvgTransform(SvgTransform& t, const SvgTransform& s);

// Computed in double precision; the identity when the determinant lies within ±1e-6.
SvgTransform InvertSvgTransform(const SvgTransform& t);

void ApplySvgTransform(const SvgTransform& t, float x, float y, float& outX, float& outY);

// The transform a `transform` attribute denotes; the rightmost function acts first on the points.
// A function given fewer numbers than it needs (translate, scale, skewX or skewY with none,
// rotate with none) has no effect, and rotate with two numbers turns about the origin.
SvgTransform ParseSvgTransformList(std::string_view text);

}  // namespace rhv::media
