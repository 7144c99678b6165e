#include "ui/gpu_paint/ui_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "ui/gpu_paint/shape_coverage.h"

namespace crl::ui::render {
namespace {

std::array<float, 4> StraightColor(uint32_t argb) {
  return {static_cast<float>(argb >> 16 & 0xFF) / 255.0f,
          static_cast<float>(argb >> 8 & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
          static_cast<float>(argb >> 24) / 255.0f};
}

bool OnGrid(float v) {
  return std::fabs(v - std::round(v)) < 1e-3f;
}

void AppendKeyValue(std::u16string& key, float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  key.push_back(static_cast<char16_t>(bits & 0xFFFF));
  key.push_back(static_cast<char16_t>(bits >> 16));
}

// The shape's parameters relative to its integer box, so the same shape drawn at another
// whole-pixel place shares one sprite.
std::u16string ShapeKey(uint32_t kind, std::initializer_list<float> values, const Coverage& box) {
  std::u16string key(1, static_cast<char16_t>(kind + 1));
  for (size_t i = 0; i < values.size(); ++i) {
    float v = values.begin()[i];
    if (i < 2 || (kind == kInstanceLine && i < 4) || (kind == kInstanceTriangle && i < 6))
      v -= static_cast<float>(i % 2 == 0 ? box.x : box.y);
    AppendKeyValue(key, v);
  }
  return key;
}

// A polygon's key: its corners relative to its integer box, under a mark no instance kind uses.
std::u16string PolygonKey(const std::vector<float>& xy, const Coverage& box) {
  std::u16string key(1, u'\xFF00');
  for (size_t i = 0; i < xy.size(); ++i)
    AppendKeyValue(key, xy[i] - static_cast<float>(i % 2 == 0 ? box.x : box.y));
  return key;
}

uint32_t OuterEdges(const GpuInstance& g) {
  return static_cast<uint32_t>(g.extra[2]);
}

// Whether `next` is the fan triangle after `last` in the same polygon: drawn the same way, from
// the same first corner, starting at the corner where `last` ended.
bool ContinuesFan(const GpuInstance& last, const GpuInstance& next) {
  return next.kind == kInstanceTriangle && next.color == last.color &&
         next.transform == last.transform && next.clip == last.clip &&
         next.colorMatrix == last.colorMatrix && next.rect[0] == last.rect[0] &&
         next.rect[1] == last.rect[1] && next.rect[2] == last.extra[0] &&
         next.rect[3] == last.extra[1] && (OuterEdges(next) & 4u) == 0;
}

}  // namespace

uint32_t UiFrame::Region(const GpuInstance& g) {
  std::array<float, 4> clip{g.clip[0] * scale_, g.clip[1] * scale_, g.clip[2] * scale_,
                            g.clip[3] * scale_};
  const auto [it, added] = regionIndex_.emplace(clip, static_cast<uint32_t>(regions_.size()));
  if (added) regions_.push_back({clip, {}});
  return it->second;
}

void UiFrame::Quad(float x, float y, float width, float height, uint32_t region, uint32_t color) {
  if (!(width > 0) || !(height > 0)) return;
  gpu::UiInstance q;
  q.rect = {x / scale_, y / scale_, width / scale_, height / scale_};
  q.color = StraightColor(color);
  q.region = region;
  instances_.push_back(q);
}

void UiFrame::Sprite(const AtlasSprite& sprite, float x, float y, uint32_t region, uint32_t color) {
  for (const AtlasPiece& piece : sprite.pieces) {
    Textured({x + piece.x, y, piece.width, sprite.height},
             {piece.left, piece.top, piece.right, piece.bottom}, region, color,
             gpu::kUiSampleAtlas);
  }
}

void UiFrame::Textured(const std::array<float, 4>& rect, const std::array<float, 4>& uv,
                       uint32_t region, uint32_t color, uint32_t flags) {
  gpu::UiInstance q;
  q.rect = rect;
  q.color = StraightColor(color);
  q.uv = uv;
  q.region = region;
  q.flags = flags;
  instances_.push_back(q);
}

void UiFrame::Convert(const GpuInstance& g, const std::array<float, 8>& t, TextAtlas& atlas) {
  const float m11 = t[0], m12 = t[1], m21 = t[2], m22 = t[3], dx = t[4], dy = t[5];
  if (g.kind == kInstanceImage && m12 == 0 && m21 == 0 && m11 != 0 && m22 != 0 &&
      (m11 < 0 || m22 < 0)) {
    // A mirrored picture (a half turn mirrors both ways) is the upright quad with its texture
    // coordinates the other way round.
    GpuInstance upright = g;
    std::array<float, 4>& uv = upright.extra;
    if (m11 < 0) {
      upright.rect[0] = -(g.rect[0] + g.rect[2]);
      std::swap(uv[0], uv[2]);
    }
    if (m22 < 0) {
      upright.rect[1] = -(g.rect[1] + g.rect[3]);
      std::swap(uv[1], uv[3]);
    }
    Convert(upright, {std::fabs(m11), 0, 0, std::fabs(m22), dx, dy, 0, 0}, atlas);
    return;
  }
  if (m12 != 0 || m21 != 0 || !(m11 > 0) || !(m22 > 0)) {
    ++deferred_;
    return;
  }
  const float s = scale_;
  // Device pixels of a point and a length along each axis.
  auto X = [&](float v) { return (m11 * v + dx) * s; };
  auto Y = [&](float v) { return (m22 * v + dy) * s; };
  const uint32_t region = Region(g);
  const float x0 = X(g.rect[0]), y0 = Y(g.rect[1]);
  const float w = g.rect[2] * m11 * s, h = g.rect[3] * m22 * s;
  auto coverageSprite = [&](const Coverage& box, const std::u16string& key, auto fill) {
    CoverageShape(box, key, fill, region, g.color, atlas);
  };
  switch (g.kind) {
    case kInstanceRect: {
      const float stroke = g.param1 * std::min(m11, m22) * s;
      if (stroke <= 0 && OnGrid(x0) && OnGrid(y0) && OnGrid(x0 + w) && OnGrid(y0 + h)) {
        Quad(x0, y0, w, h, region, g.color);
        return;
      }
      const float half = stroke / 2;
      if (stroke > 0 && OnGrid(x0 - half) && OnGrid(y0 - half) && OnGrid(x0 + half) &&
          OnGrid(y0 + half) && OnGrid(x0 + w + half) && OnGrid(y0 + h + half)) {
        // An outline on whole pixels is four quads: top and bottom across, the sides between.
        Quad(x0 - half, y0 - half, w + stroke, stroke, region, g.color);
        Quad(x0 - half, y0 + h - half, w + stroke, stroke, region, g.color);
        Quad(x0 - half, y0 + half, stroke, h - stroke, region, g.color);
        Quad(x0 + w - half, y0 + half, stroke, h - stroke, region, g.color);
        return;
      }
      const float grow = std::max(half, 0.0f);
      const Coverage box = CoverageBox(x0 - grow, y0 - grow, x0 + w + grow, y0 + h + grow);
      coverageSprite(box, ShapeKey(kInstanceRect, {x0, y0, w, h, stroke}, box),
                     [&](Coverage& c) { RoundedRectCoverage(c, x0, y0, w, h, 0, stroke); });
      return;
    }
    case kInstanceRoundedRect:
    case kInstanceCircle: {
      const float radius = g.param0 * std::min(m11, m22) * s;
      const float stroke = g.kind == kInstanceRoundedRect ? g.param1 * std::min(m11, m22) * s : 0;
      const float grow = stroke / 2;
      const Coverage box = CoverageBox(x0 - grow, y0 - grow, x0 + w + grow, y0 + h + grow);
      coverageSprite(box, ShapeKey(kInstanceRoundedRect, {x0, y0, w, h, radius, stroke}, box),
                     [&](Coverage& c) { RoundedRectCoverage(c, x0, y0, w, h, radius, stroke); });
      return;
    }
    case kInstanceLine: {
      const float width = g.param1 * std::min(m11, m22) * s;
      const float ax = x0, ay = y0, bx = X(g.rect[2]), by = Y(g.rect[3]);
      const float grow = width / 2;
      const Coverage box = CoverageBox(std::min(ax, bx) - grow, std::min(ay, by) - grow,
                                       std::max(ax, bx) + grow, std::max(ay, by) + grow);
      coverageSprite(box, ShapeKey(kInstanceLine, {ax, ay, bx, by, width}, box),
                     [&](Coverage& c) { LineCoverage(c, ax, ay, bx, by, width); });
      return;
    }
    case kInstanceTriangle: {
      const float p[6] = {X(g.rect[0]), Y(g.rect[1]),  X(g.rect[2]),
                          Y(g.rect[3]), X(g.extra[0]), Y(g.extra[1])};
      const auto edges = static_cast<uint32_t>(g.extra[2]);
      const Coverage box = CoverageBox(std::min({p[0], p[2], p[4]}), std::min({p[1], p[3], p[5]}),
                                       std::max({p[0], p[2], p[4]}), std::max({p[1], p[3], p[5]}));
      coverageSprite(box,
                     ShapeKey(kInstanceTriangle,
                              {p[0], p[1], p[2], p[3], p[4], p[5], static_cast<float>(edges)}, box),
                     [&](Coverage& c) { TriangleCoverage(c, p, edges); });
      return;
    }
    case kInstancePattern: {
      // Cells are `cell` units of the pattern's space, anchored at its origin.
      const float cell = std::max(g.param0, 1.0f);
      const float cellX = cell * m11 * s, cellY = cell * m22 * s;
      const auto kind = static_cast<uint32_t>(g.param1);
      const Coverage box = CoverageBox(x0, y0, x0 + w, y0 + h);
      const float originX = dx * s - static_cast<float>(box.x);
      const float originY = dy * s - static_cast<float>(box.y);
      coverageSprite(
          box,
          ShapeKey(kInstancePattern,
                   {x0, y0, w, h, cellX, cellY, originX, originY, static_cast<float>(kind)}, box),
          [&](Coverage& c) {
            PatternCoverage(c, x0, y0, w, h, kind, cellX, cellY,
                            originX + static_cast<float>(box.x),
                            originY + static_cast<float>(box.y));
          });
      return;
    }
    case kInstanceImage:
      Textured({x0 / s, y0 / s, w / s, h / s}, g.extra, region, g.color, gpu::kUiSampleTexture);
      return;
    case kInstanceSprite: {
      // Sprites were rasterised at the frame's scale; only a translation keeps them sharp.
      if (m11 != 1 || m22 != 1) {
        ++deferred_;
        return;
      }
      Textured({g.rect[0] + dx, g.rect[1] + dy, g.rect[2], g.rect[3]}, g.extra, region, g.color,
               gpu::kUiSampleAtlas);
      return;
    }
    default:
      ++deferred_;
      return;
  }
}

void UiFrame::CoverageShape(Coverage box, const std::u16string& key,
                            const std::function<void(Coverage&)>& fill, uint32_t region,
                            uint32_t color, TextAtlas& atlas) {
  const AtlasSprite sprite =
      atlas.CoverageSprite(key, box.width, box.height, scale_, [&](std::vector<uint8_t>& bytes) {
        fill(box);
        bytes = std::move(box.alpha);
      });
  if (!sprite.valid) {
    ++deferred_;
    return;
  }
  Sprite(sprite, static_cast<float>(box.x) / scale_, static_cast<float>(box.y) / scale_, region,
         color);
}

size_t UiFrame::ConvertPolygon(const std::vector<GpuInstance>& instances, size_t first, size_t end,
                               const std::array<float, 8>& t, TextAtlas& atlas) {
  const GpuInstance& g = instances[first];
  // A fan starts with the triangle whose edge from the first corner is on the outline.
  if (g.kind != kInstanceTriangle || (OuterEdges(g) & 4u) == 0) return 0;
  size_t last = first;
  while ((OuterEdges(instances[last]) & 2u) == 0) {
    if (last + 1 >= end || !ContinuesFan(instances[last], instances[last + 1])) return 0;
    ++last;
  }
  const float m11 = t[0], m12 = t[1], m21 = t[2], m22 = t[3], dx = t[4], dy = t[5];
  if (m12 != 0 || m21 != 0 || !(m11 > 0) || !(m22 > 0)) return 0;
  const float s = scale_;
  // The corners in device pixels: the first two of the first triangle, then each one's third.
  std::vector<float> xy{g.rect[0], g.rect[1], g.rect[2], g.rect[3]};
  for (size_t i = first; i <= last; ++i) {
    xy.push_back(instances[i].extra[0]);
    xy.push_back(instances[i].extra[1]);
  }
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (size_t i = 0; i < xy.size(); i += 2) {
    xy[i] = (m11 * xy[i] + dx) * s;
    xy[i + 1] = (m22 * xy[i + 1] + dy) * s;
    x0 = std::min(x0, xy[i]);
    x1 = std::max(x1, xy[i]);
    y0 = std::min(y0, xy[i + 1]);
    y1 = std::max(y1, xy[i + 1]);
  }
  const Coverage box = CoverageBox(x0, y0, x1, y1);
  CoverageShape(
      box, PolygonKey(xy, box), [&](Coverage& c) { PolygonCoverage(c, xy); }, Region(g), g.color,
      atlas);
  return last - first + 1;
}

uint32_t UiFrame::ColorTransform(const FrameBatch& batch, const GpuInstance& g) {
  static const ColorMatrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const ColorMatrix& m = g.colorMatrix < batch.ColorMatrices().size()
                             ? batch.ColorMatrices()[g.colorMatrix]
                             : kIdentity;
  const float opacity = static_cast<float>(g.color >> 24) / 255.0f;
  std::array<float, 21> key{};
  std::copy(m.begin(), m.end(), key.begin());
  key[20] = opacity;
  const auto [it, added] = transformIndex_.emplace(key, static_cast<uint32_t>(transforms_.size()));
  if (!added) return it->second;
  // The matrix takes a row of straight colour (r, g, b, a, 1) to the output row; the runtime
  // multiplies a column instead. The opacity scales the output alpha, so it applies after the
  // matrix as it would to the finished picture.
  gpu::UiTransform t;
  for (size_t out = 0; out < 4; ++out) {
    const float weight = out == 3 ? opacity : 1.0f;
    for (size_t in = 0; in < 4; ++in)
      t.matrix[out * 4 + in] = m[in * 4 + out] * weight;
    t.bias[out] = m[16 + out] * weight;
  }
  transforms_.push_back(t);
  return it->second;
}

void UiFrame::Build(const FrameBatch& batch, TextAtlas& atlas, float scale) {
  instances_.clear();
  regions_.clear();
  draws_.clear();
  regionIndex_.clear();
  transformIndex_.clear();
  transforms_.assign(1, gpu::UiTransform{});
  transforms_[0].matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  deferred_ = 0;
  scale_ = scale > 0 ? scale : 1;
  static const std::array<float, 8> kIdentity{1, 0, 0, 1, 0, 0, 0, 0};
  const auto& instances = batch.Instances();
  for (const DrawRange& range : batch.Ranges()) {
    const auto first = static_cast<uint32_t>(instances_.size());
    const size_t end =
        std::min(instances.size(), static_cast<size_t>(std::max(range.first + range.count, 0)));
    for (int32_t i = range.first; i < range.first + range.count; ++i) {
      if (i < 0 || static_cast<size_t>(i) >= instances.size()) continue;
      const GpuInstance& g = instances[static_cast<size_t>(i)];
      const std::array<float, 8>& transform =
          g.transform < batch.Transforms().size() ? batch.Transforms()[g.transform] : kIdentity;
      // A polygon's triangles make one shape, so its outline is rasterised as Cairo fills it.
      if (const size_t taken =
              ConvertPolygon(instances, static_cast<size_t>(i), end, transform, atlas)) {
        i += static_cast<int32_t>(taken) - 1;
        continue;
      }
      const size_t before = instances_.size();
      Convert(g, transform, atlas);
      if (g.kind == kInstanceImage && g.param1 != 0 && instances_.size() > before) {
        instances_.back().transform = ColorTransform(batch, g);
        instances_.back().color = {1, 1, 1, 1};
      }
    }
    const auto count = static_cast<uint32_t>(instances_.size()) - first;
    if (count == 0) continue;
    const uint32_t texture = range.image >= 0 ? static_cast<uint32_t>(range.image) : 0xFFFFFFFFu;
    // Ranges of one texture merge: the runtime draws each range as one pass.
    if (!draws_.empty() && draws_.back().textureIndex == texture &&
        draws_.back().firstInstance + draws_.back().instanceCount == first) {
      draws_.back().instanceCount += count;
    } else {
      draws_.push_back({first, count, texture});
    }
  }
}

}  // namespace crl::ui::render
