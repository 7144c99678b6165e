#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/graphic_support/graphic_support.h"

namespace rhv::gfx {

// Lengths and positions are pixels of the target, origin top left, y down. Colours are straight
// red, green, blue, alpha. Text positions count UTF-16 units, ranges half open.
using TitleColor = std::array<float, 4>;

// One animated unit (a character, word or line) drawn with its own transform.
struct TitleTreatmentRun {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;  // degrees, clockwise on screen, about the unit's centre
  float skewX = 0.0f;
  float skewY = 0.0f;
  float opacity = 1.0f;  // a unit at 0.001 or less is not drawn
  float tint = 0.0f;     // how far the fill moves towards the colour
  TitleColor colour{1.0f, 1.0f, 1.0f, 1.0f};

  friend bool operator==(const TitleTreatmentRun&, const TitleTreatmentRun&) = default;
};

// What a title rasteriser is asked to draw (or measure) for one title and frame.
struct TitleRenderRequest {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::u16string text;
  std::u16string fontFamily;
  std::uint64_t fontMediaId = 0;  // non-zero: the family may come from registered font files
  float fontSize = 72.0f;
  bool bold = false;
  bool italic = false;
  float tracking = 0.0f;  // after every character; ignored at 0.001 or less
  float lineHeight = 1.2f;
  bool wordWrap = true;
  std::u16string locale;
  float boxX = 0.0f;
  float boxY = 0.0f;
  float boxWidth = 0.0f;   // 0 or less: 0.8 x width
  float boxHeight = 0.0f;  // 0 or less: as tall as the padded text
  std::int32_t align = 1;          // 0 left, 1 centre, 2 right, 3 justify; others centre
  std::int32_t verticalAlign = 1;  // 0 top, 1 middle, 2 bottom; others middle
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  float paddingRight = 0.0f;
  float paddingBottom = 0.0f;
  TitleColor fill{1.0f, 1.0f, 1.0f, 1.0f};
  bool strokeEnabled = false;
  float strokeWidth = 0.0f;
  TitleColor strokeColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool shadowEnabled = false;
  float shadowOffsetX = 0.0f;
  float shadowOffsetY = 0.0f;
  float shadowBlur = 0.0f;     // clamped to 0..24
  float shadowOpacity = 0.0f;  // percent
  TitleColor shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool backgroundEnabled = false;
  TitleColor backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
  float backgroundRadius = 0.0f;
  std::int32_t backgroundFit = 0;  // 0 box, 1 text, 2 lines
  std::vector<TitleTreatmentRun> runs;

  friend bool operator==(const TitleRenderRequest&, const TitleRenderRequest&) = default;
};

struct TitleTextRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

struct TitleRangeBox {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool valid = false;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  std::int32_t firstLine = 0;
  std::int32_t lastLine = 0;
};

// What a measurement reports. The lines, their union, the fitting line and the overflow are the
// laid-out title's (TitleTextLayout, whose box is the content rectangle).
struct TitleLayoutInfo {
  TitleTextLayout layout;  // bounds = text bounds, box = content rectangle, lines
  std::vector<TitleRangeBox> ranges;
  float boxWidth = 0.0f;
  float boxHeight = 0.0f;
};

struct TitleFontResolution {
  std::u16string family;       // the family that will be used
  std::u16string unavailable;  // the requested family when it had to be replaced
  bool substituted = false;
};

}  // namespace rhv::gfx
