#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/animation/blend_mode.h"
#include "project/animation/curve.h"
#include "project/records/graphic_paint.h"
#include "project/titles/title_animation.h"
#include "project/titles/title_text.h"

namespace rhv::project {

enum class GraphicNodeKind : std::int32_t {
  Group = 0,
  Text = 1,
  Rectangle = 2,
  Ellipse = 3,
  Path = 4,
  Video = 5,
};

// "group" for Group and for any number outside the table.
std::string_view GraphicNodeKindName(GraphicNodeKind kind);

enum class GraphicVideoFit : std::int32_t { Cover = 0, Contain = 1 };

// When a node is drawn, by the state of the media slot it watches.
enum class GraphicNodeCondition : std::int32_t {
  Always = 0,
  SlotEmpty = 1,
  SlotFilled = 2,
  SlotOffline = 3,
};

enum class GraphicLineJoin : std::int32_t { Miter = 0, Round = 1, Bevel = 2 };
enum class GraphicLineCap : std::int32_t { Butt = 0, Round = 1, Square = 2 };

enum class GraphicFilterKind : std::int32_t {
  DropShadow = 0,
  InnerShadow = 1,
  Glow = 2,
  Blur = 3,
  Bevel = 4,
};

// A cubic segment from the previous end point, or from the path's start for the first one.
struct GraphicPathSegment {
  Curve control1X;
  Curve control1Y;
  Curve control2X;
  Curve control2Y;
  Curve endX;
  Curve endY;
};

struct GraphicTransform {
  Curve anchorX;
  Curve anchorY;
  Curve positionX;
  Curve positionY;
  Curve scaleX{100.0};
  Curve scaleY{100.0};
  Curve rotation;
  Curve skewX;
  Curve skewY;
  Curve skewAxis;
};

struct GraphicStroke {
  bool enabled = false;
  GraphicPaint paint;
  Curve width{0.0};
  GraphicLineJoin join = GraphicLineJoin::Miter;
  GraphicLineCap cap = GraphicLineCap::Butt;
  Curve miterLimit{4.0};
  std::vector<Curve> dashPattern;
  Curve dashOffset{0.0};
};

struct GraphicFilter {
  GraphicFilterKind kind = GraphicFilterKind::DropShadow;
  bool enabled = true;
  GraphicColor color;
  Curve amount;
  Curve radius;
  Curve offsetX;
  Curve offsetY;
  Curve angle;
};

// One node of a graphic definition's tree. Every node carries every payload; only those of
// its kind are written and read.
struct GraphicNode {
  std::string id;
  std::string parentId;
  std::string transformParentId;  // empty for none
  GraphicNodeKind kind = GraphicNodeKind::Group;
  std::u16string name;
  bool visible = true;
  std::optional<std::int64_t> visibleFrom;  // ticks
  std::optional<std::int64_t> visibleUntil;
  bool locked = false;
  GraphicTransform transform;
  Curve opacity{100.0};
  BlendMode blend = BlendMode::Normal;
  GraphicPaint fill;
  GraphicStroke stroke;
  std::vector<GraphicFilter> filters;

  // Text payload.
  std::u16string text;
  std::u16string suffix;
  bool typewriter = false;
  Curve typewriterDuration{1.6};
  bool layoutBox = false;  // switches on the box alignment, margin and padding
  TextAlign boxAlign = TextAlign::Center;
  VerticalAlign boxVerticalAlign = VerticalAlign::Middle;
  Curve margin{120.0};
  Curve padding{0.0};
  std::string fontAssetId;
  Curve size{96.0};
  Curve tracking{0.0};
  Curve lineHeight{1.0};
  Curve boxWidth{0.0};
  Curve boxHeight{0.0};
  TextAlign align = TextAlign::Center;
  VerticalAlign verticalAlign = VerticalAlign::Middle;
  bool bold = false;
  bool italic = false;
  std::optional<TitleUnitProgram> program;

  // Box payload of rectangle, ellipse and video nodes.
  Curve width{100.0};
  Curve height{100.0};
  Curve cornerRadius{0.0};

  // Path payload.
  Curve startX{0.0};
  Curve startY{0.0};
  bool closed = false;
  bool nonzeroFill = false;
  std::vector<GraphicPathSegment> segments;

  // Video payload: the media parameter whose picture the slot shows.
  std::string parameterId;
  GraphicVideoFit fit = GraphicVideoFit::Cover;
  bool fitBeforeTransform = false;

  GraphicNodeCondition condition = GraphicNodeCondition::Always;
  std::string conditionParameterId;
};

}  // namespace rhv::project
