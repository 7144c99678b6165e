#include "ui/gpu/frame_batch.h"

#include <algorithm>
#include <cmath>

namespace crl::ui::render {
namespace {

float Snap(float v, float scale) {
  return std::round(v * scale) / scale;  // halves away from zero
}

}  // namespace

GpuInstance FrameBatch::Start(const DisplayList& list, const DisplayCommand& c) const {
  GpuInstance g;
  const ClipRect& clip = c.clip < list.Clips().size() ? list.Clips()[c.clip] : list.Clips()[0];
  g.clip = {clip.x, clip.y, clip.x + clip.width, clip.y + clip.height};
  g.color = c.color;
  g.transform = c.transform < transforms_.size() ? c.transform : 0;
  return g;
}

void FrameBatch::Shape(const DisplayList& list, const DisplayCommand& c) {
  GpuInstance g = Start(list, c);
  const bool stroked = (c.flags & kCommandStroked) != 0;
  g.rect = c.geometry;
  switch (c.type) {
    case kCommandRect:
      g.kind = kInstanceRect;
      g.param1 = stroked ? c.param : 0;
      break;
    case kCommandRoundedRect:
      g.kind = kInstanceRoundedRect;
      g.param0 = c.param;
      g.param1 = stroked ? static_cast<float>(c.extra) / 256.0f : 0;
      break;
    case kCommandCircle:
      g.kind = kInstanceCircle;
      g.param0 = c.param;
      break;
    case kCommandLine:
      g.kind = kInstanceLine;
      g.param1 = c.param;
      break;
    case kCommandPattern:
      g.kind = kInstancePattern;
      g.param0 = c.param;
      g.param1 = static_cast<float>(c.extra);
      break;
    case kCommandTriangle: {
      if (c.extra >= list.Triangles().size()) {
        ++deferred_;
        return;
      }
      const TriangleRecord& t = list.Triangles()[c.extra];
      g.kind = kInstanceTriangle;
      g.rect = {t.x0, t.y0, t.x1, t.y1};
      g.extra = {t.x2, t.y2, static_cast<float>(t.outerEdges), 0};
      break;
    }
    default:
      ++deferred_;
      return;
  }
  instances_.push_back(g);
}

void FrameBatch::Sprite(const DisplayList& list, const DisplayCommand& c, TextAtlas& atlas,
                        float scale) {
  const Rect rect{c.geometry[0], c.geometry[1], c.geometry[2], c.geometry[3]};
  AtlasSprite sprite;
  float x = 0, y = 0;
  const bool text = c.type == kCommandText;
  if (text) {
    if (c.extra >= list.TextRuns().size()) {
      ++deferred_;
      return;
    }
    const TextRun& run = list.TextRuns()[c.extra];
    sprite = atlas.TextSprite(list, run, scale);
    if (!sprite.valid) {
      ++deferred_;
      return;
    }
    const uint32_t h = (run.flags >> 3) & 3, v = (run.flags >> 5) & 3;
    const float a = h == 1   ? (rect.width - sprite.advance) * 0.5f
                    : h == 2 ? rect.width - sprite.advance
                             : 0.0f;
    const float b = v == 1   ? (rect.height - sprite.lineHeight) * 0.5f
                    : v == 2 ? rect.height - sprite.lineHeight
                             : 0.0f;
    x = rect.x + a + sprite.offsetX;
    y = rect.y + b + sprite.offsetY;
  } else {
    const std::string_view markup =
        c.extra < list.Icons().size() ? list.IconMarkup(list.Icons()[c.extra]) : std::string_view();
    const float size = std::min(rect.width, rect.height);
    if (markup.empty() || !(size > 0)) {
      ++deferred_;
      return;
    }
    sprite = atlas.IconSprite(markup, size, scale);
    if (!sprite.valid) {
      ++deferred_;
      return;
    }
    x = rect.x + (rect.width - sprite.width) * 0.5f;
    y = rect.y + (rect.height - sprite.height) * 0.5f;
  }
  x = Snap(x, scale);
  y = Snap(y, scale);
  GpuInstance g = Start(list, c);
  // The layout rectangle limits text sideways; ascenders and descenders may leave it.
  float left = rect.x, right = rect.x + rect.width;
  const Transform2D& m =
      c.transform < list.Transforms().size() ? list.Transforms()[c.transform] : Transform2D{};
  if (!(m == Transform2D{})) {
    const Point corners[4] = {{rect.x, rect.y},
                              {rect.x + rect.width, rect.y},
                              {rect.x, rect.y + rect.height},
                              {rect.x + rect.width, rect.y + rect.height}};
    left = right = m.m11 * corners[0].x + m.m21 * corners[0].y + m.dx;
    for (const Point& p : corners) {
      const float tx = m.m11 * p.x + m.m21 * p.y + m.dx;
      left = std::min(left, tx);
      right = std::max(right, tx);
    }
  }
  g.clip[0] = std::max(left, g.clip[0]);
  g.clip[2] = std::min(right, g.clip[2]);
  g.kind = kInstanceSprite;
  g.param0 = text ? 1.0f : 0.0f;
  for (const AtlasPiece& piece : sprite.pieces) {
    g.rect = {x + piece.x, y, piece.width, sprite.height};
    g.extra = {piece.left, piece.top, piece.right, piece.bottom};
    instances_.push_back(g);
  }
}

void FrameBatch::Build(const DisplayList& list, TextAtlas* atlas, float scale) {
  instances_.clear();
  ranges_.clear();
  transforms_.clear();
  colorMatrices_.clear();
  deferred_ = 0;
  built_ = false;
  if (!list.Finalized()) return;
  built_ = true;
  if (!(scale > 0)) scale = 1;
  colorMatrices_ = list.ColorMatrices();
  for (const Transform2D& t : list.Transforms())
    transforms_.push_back({t.m11, t.m12, t.m21, t.m22, t.dx, t.dy, 0, 0});
  const auto& commands = list.Commands();
  for (const CommandRun& run : list.Runs()) {
    if (run.count <= 0) continue;
    const uint8_t cls = run.batchClass;
    if (cls == 0 || cls > 5 || ((cls == 3 || cls == 5) && !atlas)) {
      deferred_ += run.count;
      continue;
    }
    if (cls == 4) {
      int32_t open = -2, first = 0;  // -2: no range open
      auto close = [&] {
        const int32_t count = static_cast<int32_t>(instances_.size()) - first;
        if (open != -2 && count > 0) ranges_.push_back({cls, first, count, open});
        open = -2;
      };
      for (int32_t i = run.first; i < run.first + run.count; ++i) {
        const DisplayCommand& c = commands[static_cast<size_t>(i)];
        if (c.extra >= list.Images().size() || list.Images()[c.extra].image == -1) {
          ++deferred_;
          continue;
        }
        const ImageRef& ref = list.Images()[c.extra];
        if (open != ref.image) {
          close();
          open = ref.image;
          first = static_cast<int32_t>(instances_.size());
        }
        GpuInstance g = Start(list, c);
        g.kind = kInstanceImage;
        g.rect = c.geometry;
        g.extra = {ref.left, ref.top, ref.right, ref.bottom};
        const float opacity = std::clamp(c.param, 0.0f, 1.0f);
        g.color = static_cast<uint32_t>(opacity * 255.0f + 0.5f) << 24 | 0x00FFFFFFu;
        g.param1 = ref.applyColorMatrix ? 1.0f : 0.0f;
        g.colorMatrix = ref.colorMatrix < colorMatrices_.size() ? ref.colorMatrix : 0;
        instances_.push_back(g);
      }
      close();
      continue;
    }
    const int32_t first = static_cast<int32_t>(instances_.size());
    for (int32_t i = run.first; i < run.first + run.count; ++i) {
      const DisplayCommand& c = commands[static_cast<size_t>(i)];
      if (cls == 3 || cls == 5) {
        Sprite(list, c, *atlas, scale);
      } else {
        Shape(list, c);
      }
    }
    const int32_t count = static_cast<int32_t>(instances_.size()) - first;
    if (count > 0) ranges_.push_back({cls, first, count, -1});
  }
}

}  // namespace crl::ui::render
