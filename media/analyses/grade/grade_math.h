#pragma once

#include <algorithm>
#include <cmath>

#include "media/analyses/grade/color_grade.h"

// The small arithmetic every stage of the grade shares.
namespace rhv::gfx {

inline float Clamp01(float x) {
  return std::clamp(x, 0.0F, 1.0F);
}
inline GradeRgb Clamp01(const GradeRgb& c) {
  return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)};
}
// (3 − 2t)·t² of an already clamped t.
inline float Smooth(float t) {
  return (3.0F - 2.0F * t) * t * t;
}
inline float Frac(float x) {
  return x - std::floor(x);
}
inline float MixF(float a, float b, float k) {
  return a + (b - a) * k;
}
inline GradeRgb Mix(const GradeRgb& a, const GradeRgb& b, float k) {
  return {MixF(a.r, b.r, k), MixF(a.g, b.g, k), MixF(a.b, b.b, k)};
}
inline GradeRgb Add(const GradeRgb& a, const GradeRgb& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline GradeRgb Scale(const GradeRgb& a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline float Luma(const GradeRgb& c) {
  return 0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b;
}
// A percentage parameter as a fraction clamped to 0..1.
inline float Pct01(float value) {
  return Clamp01(value / 100.0F);
}

}  // namespace rhv::gfx
