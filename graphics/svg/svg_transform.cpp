#include "graphics/svg/svg_transform.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "graphics/svg/svg_numbers.h"

namespace rhv::media {

namespace {

// The angle conversion uses π as a 32-bit float, as every other angle of the SVG code does.
constexpr float kSvgPi = 3.1415927f;

SvgTransform Translation(float tx, float ty) { return {1.0f, 0.0f, 0.0f, 1.0f, tx, ty}; }

SvgTransform Rotation(float degrees) {
  const float radians = degrees / 180.0f * kSvgPi;
  const float cs = std::cos(radians);
  const float sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0.0f, 0.0f};
}

struct TransformFunction {
  std::string_view name;
  std::size_t maxNumbers;
};

constexpr TransformFunction kTransformFunctions[] = {
    {"matrix", 6}, {"translate", 2}, {"scale", 2}, {"rotate", 3}, {"skewX", 1}, {"skewY", 1},
};

// The numbers between the next "(" and the next ")". `consumed` is how far the search moves on:
// to the ")" when both parentheses are there, else one character. False when the function holds
// more numbers than it takes.
bool ReadTransformNumbers(std::string_view text, std::size_t maxNumbers, float* numbers,
                          std::size_t& count, std::size_t& consumed) {
  count = 0;
  consumed = 1;
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return true;
  const std::size_t close = text.find(')', open);
  if (close == std::string_view::npos) return true;
  std::size_t at = open;
  while (at < close) {
    if (!StartsSvgNumber(text[at])) {
      ++at;
      continue;
    }
    if (count >= maxNumbers) return false;
    double value = 0.0;
    at += ReadSvgNumber(text.substr(at, close - at), value);
    numbers[count++] = static_cast<float>(value);
  }
  consumed = close;
  return true;
}

SvgTransform FunctionTransform(std::string_view name, const float* n, std::size_t count) {
  if (name == "matrix") {
    return count == 6 ? SvgTransform{n[0], n[1], n[2], n[3], n[4], n[5]} : SvgTransform{};
  }
  if (count == 0) return {};
  if (name == "translate") return Translation(n[0], count > 1 ? n[1] : 0.0f);
  if (name == "scale") return {n[0], 0.0f, 0.0f, count > 1 ? n[1] : n[0], 0.0f, 0.0f};
  if (name == "rotate") {
    if (count < 3) return Rotation(n[0]);
    SvgTransform t = Translation(-n[1], -n[2]);
    t = MultiplySvgTransforms(t, Rotation(n[0]));
    return MultiplySvgTransforms(t, Translation(n[1], n[2]));
  }
  const float slope = std::tan(n[0] / 180.0f * kSvgPi);
  if (name == "skewX") return {1.0f, 0.0f, slope, 1.0f, 0.0f, 0.0f};
  return {1.0f, slope, 0.0f, 1.0f, 0.0f, 0.0f};
}

}  // namespace

SvgTransform MultiplySvgTransforms(const SvgTransform& t, const SvgTransform& s) {
  return {t.a * s.a + t.b * s.c,       t.a * s.b + t.b * s.d,
          t.c * s.a + t.d * s.c,       t.c * s.b + t.d * s.d,
          t.e * s.a + t.f * s.c + s.e, t.e * s.b + t.f * s.d + s.f};
}

void PremultiplySvgTransform(SvgTransform& t, const SvgTransform& s) {
  t = MultiplySvgTransforms(s, t);
}

SvgTransform InvertSvgTransform(const SvgTransform& t) {
  const double det = static_cast<double>(t.a) * t.d - static_cast<double>(t.c) * t.b;
  if (det > -1e-6 && det < 1e-6) return {};
  const double k = 1.0 / det;
  return {static_cast<float>(t.d * k),
          static_cast<float>(-t.b * k),
          static_cast<float>(-t.c * k),
          static_cast<float>(t.a * k),
          static_cast<float>((static_cast<double>(t.c) * t.f - static_cast<double>(t.d) * t.e) * k),
          static_cast<float>((static_cast<double>(t.b) * t.e - static_cast<double>(t.a) * t.f) * k)};
}

void ApplySvgTransform(const SvgTransform& t, float x, float y, float& outX, float& outY) {
  outX = x * t.a + y * t.c + t.e;
  outY = x * t.b + y * t.d + t.f;
}

SvgTransform ParseSvgTransformList(std::string_view text) {
  SvgTransform result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    const TransformFunction* function = nullptr;
    for (const TransformFunction& candidate : kTransformFunctions) {
      if (rest.starts_with(candidate.name)) function = &candidate;
    }
    if (function == nullptr) {
      ++at;
      continue;
    }
    float numbers[6] = {};
    std::size_t count = 0;
    std::size_t consumed = 1;
    if (!ReadTransformNumbers(rest, function->maxNumbers, numbers, count, consumed)) {
      ++at;
      continue;
    }
    PremultiplySvgTransform(result, FunctionTransform(function->name, numbers, count));
    at += consumed;
  }
  return result;
}

}  // namespace rhv::media
