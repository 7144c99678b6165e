#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

// κ of a quarter circle; 1 − κ is how far a corner's control points sit from the corner.
constexpr float kSvgKappa = 0.5522847771644592f;
constexpr float kSvgCornerOffset = 1.0f - kSvgKappa;

bool IsPointSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ',';
}

// The items of a points list: numbers, and any other character as a number 0.
std::vector<float> PointItems(std::string_view text) {
  std::vector<float> items;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsPointSeparator(text[at])) {
      ++at;
    } else if (StartsSvgNumber(text[at])) {
      double value = 0.0;
      at += ReadSvgNumber(text.substr(at), value);
      items.push_back(static_cast<float>(value));
    } else {
      ++at;
      items.push_back(0.0f);
    }
  }
  return items;
}

}  // namespace

// Four quarter arcs from (cx + rx, cy) through (cx, cy + ry), (cx − rx, cy) and (cx, cy − ry).
static void AppendSvgEllipse(SvgParser& parser, float cx, float cy, float rx, float ry) {
  const float kx = rx * kSvgKappa;
  const float ky = ry * kSvgKappa;
  parser.MoveTo(cx + rx, cy);
  parser.CubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  parser.CubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  parser.CubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  parser.CubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  parser.CommitPath(true);
}

static void AppendSvgRect(SvgParser& parser, float x, float y, float w, float h,
                          std::optional<float> rxGiven, std::optional<float> ryGiven) {
  float rx = rxGiven.value_or(ryGiven.value_or(0.0f));
  float ry = ryGiven.value_or(rxGiven.value_or(0.0f));
  rx = std::min(rx, w / 2.0f);
  ry = std::min(ry, h / 2.0f);
  if (w == 0.0f || h == 0.0f) return;
  if (rx < 0.00001f || ry < 0.0001f) {
    parser.MoveTo(x, y);
    parser.LineTo(x + w, y);
    parser.LineTo(x + w, y + h);
    parser.LineTo(x, y + h);
  } else {
    const float ox = rx * kSvgCornerOffset;
    const float oy = ry * kSvgCornerOffset;
    parser.MoveTo(x + rx, y);
    parser.LineTo(x + w - rx, y);
    parser.CubicTo(x + w - ox, y, x + w, y + oy, x + w, y + ry);
    parser.LineTo(x + w, y + h - ry);
    parser.CubicTo(x + w, y + h - oy, x + w - ox, y + h, x + w - rx, y + h);
    parser.LineTo(x + rx, y + h);
    parser.CubicTo(x + ox, y + h, x, y + h - oy, x, y + h - ry);
    parser.LineTo(x, y + ry);
    parser.CubicTo(x, y + oy, x + ox, y, x + rx, y);
  }
  parser.CommitPath(true);
}

void SvgParser::ReadBasicShape(std::string_view element,
                               const std::vector<SvgAttribute>& attributes) {
  ResetPath();
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  float cx = 0.0f, cy = 0.0f, r = 0.0f;
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  std::optional<float> rx, ry;
  std::string_view points;
  const bool isRect = element == "rect";
  for (const SvgAttribute& attribute : attributes) {
    const std::string_view name = attribute.name;
    const std::string_view value = attribute.value;
    if (name == "x") x = LengthX(value);
    else if (name == "y") y = LengthY(value);
    else if (name == "width") width = LengthWidth(value);
    else if (name == "height") height = LengthHeight(value);
    else if (name == "cx") cx = LengthX(value);
    else if (name == "cy") cy = LengthY(value);
    else if (name == "r") r = std::fabs(LengthDiagonal(value));
    else if (name == "rx") rx = std::fabs(LengthWidth(value));
    else if (name == "ry") ry = std::fabs(LengthHeight(value));
    else if (name == "x1") x1 = LengthX(value);
    else if (name == "y1") y1 = LengthY(value);
    else if (name == "x2") x2 = LengthX(value);
    else if (name == "y2") y2 = LengthY(value);
    else if (name == "points") points = value;
  }

  if (isRect) {
    AppendSvgRect(*this, x, y, width, height, rx, ry);
  } else if (element == "circle") {
    if (r > 0.0f) AppendSvgEllipse(*this, cx, cy, r, r);
  } else if (element == "ellipse") {
    if (rx.value_or(0.0f) > 0.0f && ry.value_or(0.0f) > 0.0f) {
      AppendSvgEllipse(*this, cx, cy, *rx, *ry);
    }
  } else if (element == "line") {
    MoveTo(x1, y1);
    LineTo(x2, y2);
    CommitPath(false);
  } else {
    const std::vector<float> items = PointItems(points);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      if (i == 0) {
        MoveTo(items[0], items[1]);
      } else {
        LineTo(items[i], items[i + 1]);
      }
    }
    CommitPath(element == "polygon");
  }
}

}  // namespace rhv::media
