#pragma once

#include <cstdint>
#include <vector>

#include "project/animation/curve.h"

namespace rhv::project {

// Four animatable channels, each nominally 0 to 1.
struct GraphicColor {
  Curve red{1.0};
  Curve green{1.0};
  Curve blue{1.0};
  Curve alpha{1.0};
};

enum class GraphicPaintKind : std::int32_t {
  None = 0,
  Solid = 1,
  LinearGradient = 2,
  RadialGradient = 3,
};

// An opacity stop uses the same record; only its offset and alpha mean anything.
struct GraphicPaintStop {
  Curve offset;
  GraphicColor color;
};

struct GraphicPaint {
  GraphicPaintKind kind = GraphicPaintKind::None;
  GraphicColor color;  // of a solid paint
  Curve startX{0.0};   // start and end points of a gradient paint
  Curve startY{0.0};
  Curve endX{1.0};
  Curve endY{0.0};
  std::vector<GraphicPaintStop> stops;
  std::vector<GraphicPaintStop> opacityStops;
  Curve opacity{1.0};
};

}  // namespace rhv::project
