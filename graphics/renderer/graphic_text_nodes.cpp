#include "graphics/renderer/graphic_text_nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "project/titles/title_program.h"
#include "ui/text/font_registry.h"

namespace rhv::gfx {
namespace {

using rhv::project::GraphicFilterKind;
using rhv::project::GraphicNode;

constexpr double kTextDegrees = 180.0 / std::numbers::pi;
constexpr std::uint64_t kTextCacheBytes = 50331648;
constexpr std::size_t kTextCacheEntries = 64;
// A carried font's media id: every bit set but the lowest byte, which is 1.
constexpr std::uint64_t kBuiltInFontMediaId = 0xFFFFFFFFFFFFFF01ull;

struct Decomposed {
  double scaleX = 0, scaleY = 0, rotation = 0, skewX = 0;
};

Decomposed Decompose(const GraphicAffine& w) {
  Decomposed out;
  const double g = std::hypot(w.a, w.b);
  double shear = 0.0;
  if (g > 0.000001) {
    out.scaleY = (w.a * w.d - w.b * w.c) / g;
    shear = (w.a * w.c + w.b * w.d) / (g * g);
  }
  out.rotation = std::atan2(w.b, w.a) * kTextDegrees;
  out.skewX = std::atan(shear) * kTextDegrees;
  out.scaleX = g;
  return out;
}

TitleColor ColorOf(const rhv::project::GraphicColor& color, std::int64_t time) {
  std::array<float, 4> out{};
  return rhv::project::EvaluateColorCurves(color, out, time);
}

TitleTreatmentRun StillRun(std::uint32_t end, const Decomposed& d) {
  TitleTreatmentRun run;
  run.begin = 0;
  run.end = end;
  run.scaleX = static_cast<float>(d.scaleX);
  run.scaleY = static_cast<float>(d.scaleY);
  run.rotation = static_cast<float>(d.rotation);
  run.skewX = static_cast<float>(d.skewX);
  return run;
}

}  // namespace

TitleRenderRequest MakeGraphicTitleRequest(const rhv::project::GraphicDefinition& definition,
                                           const GraphicNode& node,
                                           const rhv::project::GraphicFontAsset& font, bool builtIn,
                                           std::int64_t time, const GraphicAffine& world,
                                           const rhv::project::GraphicCanvasFit& fit,
                                           std::int32_t outputWidth, std::int32_t outputHeight) {
  const double s = std::max(std::min(fit.scaleX, fit.scaleY), 0.0001);
  const double anchorX = fit.scaleX * world.e + fit.offsetX;
  const double anchorY = fit.scaleY * world.f + fit.offsetY;
  const Decomposed d = Decompose(world);
  TitleRenderRequest r;
  r.width = outputWidth;
  r.height = outputHeight;
  r.text = node.text;
  r.fontFamily = font.family;
  r.fontMediaId = builtIn ? kBuiltInFontMediaId : 0;
  r.fontSize = static_cast<float>(std::max(node.size.ValueAt(time) * s, 1.0));
  r.tracking = static_cast<float>(node.tracking.ValueAt(time) * s);
  r.lineHeight = static_cast<float>(std::max(node.lineHeight.ValueAt(time), 0.1));
  r.bold = node.bold;
  r.italic = node.italic;
  r.align = static_cast<std::int32_t>(node.align);
  r.verticalAlign = static_cast<std::int32_t>(node.verticalAlign);
  const double boxWidth = node.boxWidth.ValueAt(time);
  r.boxWidth = static_cast<float>(boxWidth > 0.0 ? boxWidth * s : std::max(outputWidth, 1));
  r.wordWrap = boxWidth > 0.0;
  const double boxHeight = node.boxHeight.ValueAt(time);
  r.boxHeight = static_cast<float>(
      boxHeight > 0.0 ? boxHeight * s
                      : std::max(static_cast<double>(outputHeight), 2.0 * r.lineHeight * r.fontSize));
  r.boxX = static_cast<float>(anchorX - r.boxWidth / 2.0);
  r.boxY = static_cast<float>(anchorY - r.boxHeight / 2.0);
  r.fill = node.fill.kind == rhv::project::GraphicPaintKind::None ? TitleColor{0, 0, 0, 0}
                                                                   : ColorOf(node.fill.color, time);
  r.strokeEnabled = node.stroke.enabled;
  r.strokeWidth = static_cast<float>(node.stroke.width.ValueAt(time) * s);
  r.strokeColor = ColorOf(node.stroke.paint.color, time);
  for (const rhv::project::GraphicFilter& filter : node.filters) {
    if (!filter.enabled ||
        (filter.kind != GraphicFilterKind::DropShadow && filter.kind != GraphicFilterKind::Glow)) {
      continue;
    }
    const bool glow = filter.kind == GraphicFilterKind::Glow;
    r.shadowEnabled = true;
    r.shadowOffsetX = glow ? 0.0f : static_cast<float>(filter.offsetX.ValueAt(time) * s);
    r.shadowOffsetY = glow ? 0.0f : static_cast<float>(filter.offsetY.ValueAt(time) * s);
    r.shadowBlur = static_cast<float>(filter.radius.ValueAt(time) * s);
    r.shadowOpacity = static_cast<float>(std::clamp(filter.amount.ValueAt(time), 0.0, 100.0));
    r.shadowColor = ColorOf(filter.color, time);
    break;
  }
  if (node.program && rhv::project::TitleProgramHasEffect(*node.program)) {
    rhv::project::TitleAnimation animation;
    animation.enabled = true;
    animation.program = std::make_unique<rhv::project::TitleUnitProgram>(*node.program);
    const std::int64_t duration = std::max<std::int64_t>(definition.defaultDuration, 1);
    for (const rhv::project::TitleRun& state :
         rhv::project::EvaluateTitleProgram(r.text, animation, time, duration)) {
      const rhv::project::TitleUnitTransform& t = state.transform;
      TitleTreatmentRun run;
      run.begin = static_cast<std::uint32_t>(state.begin);
      run.end = static_cast<std::uint32_t>(state.end);
      run.offsetX = static_cast<float>(t.offsetX * definition.canvasHeight * fit.scaleY);
      run.offsetY = static_cast<float>(t.offsetY * definition.canvasHeight * fit.scaleY);
      run.scaleX = static_cast<float>(t.scaleX * d.scaleX);
      run.scaleY = static_cast<float>(t.scaleY * d.scaleY);
      run.rotation = static_cast<float>(t.rotation + d.rotation);
      run.skewX = static_cast<float>(t.skewX + d.skewX);
      run.skewY = static_cast<float>(t.skewY);
      run.opacity = static_cast<float>(t.opacity);
      run.tint = static_cast<float>(t.colorMix);
      run.colour = {t.color.r, t.color.g, t.color.b, t.color.a};
      r.runs.push_back(run);
    }
  }
  if (r.runs.empty()) r.runs.push_back(StillRun(static_cast<std::uint32_t>(r.text.size()), d));
  return r;
}

bool IsAnimatedRun(const TitleTreatmentRun& run) {
  return std::fabs(run.offsetX) > 0.05f || std::fabs(run.offsetY) > 0.05f ||
         std::fabs(run.scaleX - 1.0f) > 0.002f || std::fabs(run.scaleY - 1.0f) > 0.002f ||
         std::fabs(run.rotation) > 0.05f || std::fabs(run.skewX) > 0.05f ||
         std::fabs(run.skewY) > 0.05f || run.opacity < 0.995f;
}

TitleInkCrop CropTitleToInk(TitleRasterizer& rasterizer, const TitleRenderRequest& request,
                            std::int32_t width, std::int32_t height) {
  std::vector<TitleTextRange> ranges;
  for (const TitleTreatmentRun& run : request.runs)
    ranges.push_back({run.begin, run.end});
  const auto info = rasterizer.Measure(request, ranges);
  if (!info) return {};
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf, scale = 1.0;
  bool any = false;
  for (std::size_t i = 0; i < info->ranges.size(); ++i) {
    const TitleRangeBox& box = info->ranges[i];
    if (!box.valid || !(box.left < box.right) || !(box.top < box.bottom)) continue;
    const TitleTreatmentRun& run = request.runs[std::min(i, request.runs.size() - 1)];
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rot = run.rotation / kTextDegrees;
    const double tx = std::tan(run.skewX / kTextDegrees), ty = std::tan(run.skewY / kTextDegrees);
    for (const auto& [px, py] : {std::pair{box.left, box.top}, std::pair{box.right, box.top},
                                 std::pair{box.right, box.bottom}, std::pair{box.left, box.bottom}}) {
      const double sx = (px - cx) * run.scaleX, sy = (py - cy) * run.scaleY;
      const double kx = sx + sy * tx, ky = sy + sx * ty;
      const double x = kx * std::cos(rot) - ky * std::sin(rot) + cx + run.offsetX;
      const double y = kx * std::sin(rot) + ky * std::cos(rot) + cy + run.offsetY;
      minX = std::min(minX, x), minY = std::min(minY, y);
      maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
    scale = std::max({scale, std::fabs(static_cast<double>(run.scaleX)),
                      std::fabs(static_cast<double>(run.scaleY))});
    any = true;
  }
  if (!any) return {0, 0, 1, 1, true};
  double margin = std::max(static_cast<double>(request.lineHeight), 1.0) * request.fontSize * scale + 2.0;
  if (request.strokeEnabled) margin += request.strokeWidth * scale;
  double spreadX = 0.0, spreadY = 0.0;
  if (request.shadowEnabled) {
    spreadX = 3.0 * request.shadowBlur * scale + std::fabs(request.shadowOffsetX) * scale;
    spreadY = 3.0 * request.shadowBlur * scale + std::fabs(request.shadowOffsetY) * scale;
  }
  const auto clampTo = [](double v, std::int32_t limit) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const std::int32_t x0 = clampTo(std::floor(minX - margin - spreadX), width);
  const std::int32_t y0 = clampTo(std::floor(minY - margin - spreadY), height);
  const std::int32_t x1 = clampTo(std::ceil(maxX + margin + spreadX), width);
  const std::int32_t y1 = clampTo(std::ceil(maxY + margin + spreadY), height);
  if (x1 > x0 && y1 > y0) return {x0, y0, x1 - x0, y1 - y0, true};
  return {0, 0, 1, 1, true};
}

bool RasterizeTextRun(TitleRasterizer& rasterizer, TextRasterCache& cache, TitleRenderRequest request,
                      bool noTextCache, TextRasterEntry& entry) {
  TextRasterKey key;
  key.request = request;
  key.request.runs.clear();
  key.registryGeneration = crl::ui::FontRegistryGeneration();
  if (!request.runs.empty()) key.run = request.runs.front();
  if (!noTextCache) {
    for (std::size_t i = 0; i < cache.entries.size(); ++i) {
      if (!(cache.entries[i].key == key)) continue;
      if (i + 1 != cache.entries.size()) std::swap(cache.entries[i], cache.entries.back());
      entry = cache.entries.back();
      return true;
    }
  }
  float inkX = static_cast<float>(request.width) / 2.0f, inkY = static_cast<float>(request.height) / 2.0f;
  if (!request.runs.empty()) {
    std::vector<TitleTextRange> ranges;
    for (const TitleTreatmentRun& run : request.runs)
      ranges.push_back({run.begin, run.end});
    if (const auto info = rasterizer.Measure(request, ranges)) {
      float left = 0, top = 0, right = 0, bottom = 0;
      bool any = false;
      for (const TitleRangeBox& box : info->ranges) {
        if (!box.valid || !(box.right > box.left) || !(box.bottom > box.top)) continue;
        if (!any) {
          left = box.left, top = box.top, right = box.right, bottom = box.bottom;
          any = true;
        } else {
          left = std::min(left, box.left), top = std::min(top, box.top);
          right = std::max(right, box.right), bottom = std::max(bottom, box.bottom);
        }
      }
      if (any) inkX = (left + right) / 2.0f, inkY = (top + bottom) / 2.0f;
    }
  }
  float cropX = 0.0f, cropY = 0.0f;
  const TitleInkCrop crop = CropTitleToInk(rasterizer, request, request.width, request.height);
  if (crop.valid) {
    request.width = crop.width;
    request.height = crop.height;
    request.boxX -= static_cast<float>(crop.x);
    request.boxY -= static_cast<float>(crop.y);
    cropX = static_cast<float>(crop.x);
    cropY = static_cast<float>(crop.y);
    inkX -= cropX;
    inkY -= cropY;
  }
  const auto surface = rasterizer.Rasterize(request);
  if (!surface) return false;
  entry.key = std::move(key);
  entry.surface = *surface;
  entry.cropX = cropX;
  entry.cropY = cropY;
  entry.inkX = inkX;
  entry.inkY = inkY;
  entry.cost = static_cast<std::uint64_t>(surface->width) * surface->height * 4;
  if (noTextCache || surface->texture == nullptr || entry.cost > kTextCacheBytes) return true;
  while (!cache.entries.empty() &&
         (cache.entries.size() >= kTextCacheEntries || cache.total + entry.cost > kTextCacheBytes)) {
    cache.total -= std::min(cache.total, cache.entries.front().cost);
    cache.entries.erase(cache.entries.begin());
  }
  cache.entries.push_back(entry);
  cache.total += entry.cost;
  return true;
}

}  // namespace rhv::gfx
