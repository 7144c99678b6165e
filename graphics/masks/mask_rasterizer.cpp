#include "graphics/masks/mask_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/masks/contour_coverage.h"
#include "graphics/masks/coverage_filters.h"
#include "platform/text/fail_with.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

constexpr const char* kSizeMessage = "The mask raster exceeds the 16-megapixel working limit.";
constexpr const char* kCancelMessage = "Mask rasterization was canceled.";

struct RasterGeometry {
  std::int32_t frameWidth;
  std::int32_t frameHeight;
  std::int32_t width;
  std::int32_t height;
  double scaleX;
  double scaleY;

  std::int64_t Pixels() const { return static_cast<std::int64_t>(width) * height; }
  std::size_t Size() const { return static_cast<std::size_t>(Pixels()); }
};

// Scratch of one thread for contour rows, kept for later calls and grown when a wider raster
// comes.
struct MaskRowScratch {
  std::vector<float> row;
  std::vector<double> crossings;
};

MaskRowScratch& ThreadMaskRowScratch(std::int32_t width) {
  thread_local MaskRowScratch scratch;
  if (scratch.row.size() != static_cast<std::size_t>(width)) scratch.row.resize(width);
  return scratch;
}

bool HasOptionCurves(const Mask& mask) {
  if (!mask.optionCurves.empty()) return true;
  return std::any_of(mask.contours.begin(), mask.contours.end(),
                     [](const MaskContour& c) { return !c.optionCurves.empty(); });
}

std::u16string ContourPrefix(const MaskContour& contour) {
  const std::string digits = std::to_string(contour.id);
  return u"Contour " + std::u16string(digits.begin(), digits.end()) + u"/";
}

// A copy in which every animated switch takes its value at the tick, its option curves gone.
Mask WithSwitchesAt(const Mask& mask, std::int64_t tick) {
  Mask fixed = mask;
  fixed.enabled = mask.ParameterValue(u"Enabled", tick) >= 0.5;
  fixed.invert = mask.ParameterValue(u"Invert", tick) >= 0.5;
  fixed.antialias = mask.ParameterValue(u"Antialias", tick) >= 0.5;
  fixed.falloff = static_cast<std::int32_t>(mask.ParameterValue(u"Falloff", tick));
  fixed.direction = static_cast<std::int32_t>(mask.ParameterValue(u"Direction", tick));
  fixed.optionCurves.clear();
  for (MaskContour& contour : fixed.contours) {
    const std::u16string prefix = ContourPrefix(contour);
    contour.enabled = mask.ParameterValue(prefix + u"Enabled", tick) >= 0.5;
    contour.combine =
        static_cast<MaskCombine>(static_cast<std::int32_t>(mask.ParameterValue(prefix + u"Combine", tick)));
    contour.optionCurves.clear();
  }
  return fixed;
}

bool NeedsPerContourPath(const Mask& mask, std::int64_t tick) {
  return std::any_of(mask.contours.begin(), mask.contours.end(), [tick](const MaskContour& c) {
    return c.enabled && (c.opacity.ValueAt(tick) != 100.0 || c.blur.ValueAt(tick) > 0.0);
  });
}

std::uint8_t ToByte(double v) {
  return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5));
}

// Invert, the enabled switch and the opacity, as the last step of both paths.
std::uint8_t FinishPixel(double v, bool invert, bool enabled, double opacity) {
  if (invert) v = 1.0 - v;
  return ToByte(enabled ? v * opacity : 1.0);
}

bool PerContourPath(const Mask& mask, std::int64_t tick, const RasterGeometry& g,
                    std::vector<std::uint8_t>& pixels, std::string* message,
                    const MaskCancel& cancel) {
  std::vector<float> accumulator(g.Size(), 0.0f);
  std::vector<float> layer;
  std::vector<float> scratch;
  bool first = true;
  for (const MaskContour& contour : mask.contours) {
    if (!contour.enabled) continue;
    Mask single = mask;
    single.contours = {contour};
    single.contours[0].opacity = Curve(100.0);
    single.contours[0].blur = Curve(0.0);
    single.opacity = Curve(100.0);
    single.invert = false;
    single.enabled = true;
    MaskRaster drawn;
    if (!RasterizeMask(single, tick, g.frameWidth, g.frameHeight, g.width, g.height, &drawn,
                       message, cancel)) {
      return false;
    }
    layer.resize(g.Size());
    if (!ForRows(0, g.height, g.Pixels(), cancel, [&](std::int32_t y) {
          const std::size_t start = static_cast<std::size_t>(y) * g.width;
          for (std::size_t i = start; i < start + g.width; ++i)
            layer[i] = drawn.pixels[i] / 255.0f;
        })) {
      return FailWith(message, kCancelMessage);
    }
    const double blur = std::clamp(contour.blur.ValueAt(tick), 0.0, 2000.0);
    if (!BoxBlurCoverage(layer, scratch, g.width, g.height, g.frameWidth, g.frameHeight, blur, 0,
                         0, g.width, g.height, cancel)) {
      return FailWith(message, kCancelMessage);
    }
    const float factor = static_cast<float>(std::clamp(contour.opacity.ValueAt(tick) / 100.0, 0.0, 1.0));
    const bool merge = !first;
    first = false;
    if (!ForRows(0, g.height, g.Pixels(), cancel, [&](std::int32_t y) {
          const std::size_t start = static_cast<std::size_t>(y) * g.width;
          for (std::size_t i = start; i < start + g.width; ++i) {
            const float value = std::clamp(layer[i] * factor, 0.0f, 1.0f);
            accumulator[i] = merge ? CombineCoverage(accumulator[i], value, contour.combine) : value;
          }
        })) {
      return FailWith(message, kCancelMessage);
    }
  }
  const double opacity = std::clamp(mask.opacity.ValueAt(tick) / 100.0, 0.0, 1.0);
  pixels.resize(g.Size());
  if (!ForRows(0, g.height, g.Pixels(), cancel, [&](std::int32_t y) {
        const std::size_t start = static_cast<std::size_t>(y) * g.width;
        for (std::size_t i = start; i < start + g.width; ++i)
          pixels[i] = FinishPixel(accumulator[i], mask.invert, mask.enabled, opacity);
      })) {
    return FailWith(message, kCancelMessage);
  }
  return true;
}

bool ClearRows(std::vector<float>& accumulator, const RasterGeometry& g, std::int32_t from,
               std::int32_t to, const MaskCancel& cancel) {
  const std::int64_t band = static_cast<std::int64_t>(to - from) * g.width;
  return ForRows(from, to, band, cancel, [&](std::int32_t y) {
    std::fill_n(accumulator.begin() + static_cast<std::ptrdiff_t>(y) * g.width, g.width, 0.0f);
  });
}

bool DrawContours(const Mask& mask, std::int64_t tick, const RasterGeometry& g,
                  std::vector<float>& accumulator, std::string* message, const MaskCancel& cancel) {
  bool earlier = false;
  ContourRaster prepared;
  for (const MaskContour& contour : mask.contours) {
    if (!contour.enabled) continue;
    if (!RasterizeContour(mask, contour, tick, g.frameWidth, g.frameHeight, g.width, g.height,
                          g.scaleX, g.scaleY, prepared, message)) {
      return false;
    }
    const bool clearsOutside = earlier && (contour.combine == MaskCombine::Intersect ||
                                           contour.combine == MaskCombine::Replace);
    if (prepared.Empty()) {
      if (clearsOutside && !ClearRows(accumulator, g, 0, g.height, cancel)) {
        return FailWith(message, kCancelMessage);
      }
      earlier = true;
      continue;
    }
    if (clearsOutside && (!ClearRows(accumulator, g, 0, prepared.y0, cancel) ||
                          !ClearRows(accumulator, g, prepared.y1, g.height, cancel))) {
      return FailWith(message, kCancelMessage);
    }
    const bool merge = earlier;
    const std::int64_t band = static_cast<std::int64_t>(prepared.y1 - prepared.y0) * g.width;
    if (!ForRows(prepared.y0, prepared.y1, band, cancel, [&](std::int32_t y) {
          MaskRowScratch& scratch = ThreadMaskRowScratch(g.width);
          ContourRowCoverage(mask, prepared, tick, y, g.width, g.scaleX, g.scaleY,
                             scratch.row.data(), scratch.crossings);
          float* target = accumulator.data() + static_cast<std::size_t>(y) * g.width;
          for (std::int32_t x = 0; x < g.width; ++x) {
            target[x] = merge ? CombineCoverage(target[x], scratch.row[x], contour.combine)
                              : scratch.row[x];
          }
        })) {
      return FailWith(message, kCancelMessage);
    }
    earlier = true;
  }
  return true;
}

double ShapedCoverage(const Mask& mask, double plus, double minus, double feather, double expand,
                      double s) {
  double d = std::sqrt(plus) - std::sqrt(minus) - expand;
  if (mask.direction == 1) d += feather / 2.0;
  if (mask.direction == 2) d -= feather / 2.0;
  if (!mask.antialias || s <= 0.0) return MaskFalloffShape(d, feather, mask.falloff);
  if (feather == 0.0) return std::clamp(0.5 - d / s, 0.0, 1.0);
  double sum = 0.0;
  for (double delta : {-0.375, -0.125, 0.125, 0.375})
    sum += MaskFalloffShape(d + delta * s, feather, mask.falloff);
  return sum / 4.0;
}

bool NormalPath(const Mask& mask, std::int64_t tick, const RasterGeometry& g,
                std::vector<std::uint8_t>& pixels, std::string* message,
                const MaskCancel& cancel) {
  std::vector<float> accumulator(g.Size(), 0.0f);
  if (!DrawContours(mask, tick, g, accumulator, message, cancel)) return false;
  const double feather = std::max(0.0, mask.feather.ValueAt(tick));
  const double expand = mask.expand.ValueAt(tick);
  const float opacity = static_cast<float>(std::clamp(mask.opacity.ValueAt(tick) / 100.0, 0.0, 1.0));
  std::vector<float> towardCovered;
  std::vector<float> towardUncovered;
  const bool fields = feather > 0.0 || expand != 0.0;
  if (fields && (!DistanceField(accumulator, g.width, g.height, g.scaleX, g.scaleY, true,
                                towardCovered, cancel) ||
                 !DistanceField(accumulator, g.width, g.height, g.scaleX, g.scaleY, false,
                                towardUncovered, cancel))) {
    return FailWith(message, kCancelMessage);
  }
  const double s = std::min(g.scaleX, g.scaleY);
  pixels.resize(g.Size());
  if (!ForRows(0, g.height, g.Pixels(), cancel, [&](std::int32_t y) {
        const std::size_t start = static_cast<std::size_t>(y) * g.width;
        for (std::size_t i = start; i < start + g.width; ++i) {
          const double v = fields ? ShapedCoverage(mask, towardCovered[i], towardUncovered[i],
                                                   feather, expand, s)
                                  : accumulator[i];
          pixels[i] = FinishPixel(v, mask.invert, mask.enabled, opacity);
        }
      })) {
    return FailWith(message, kCancelMessage);
  }
  return true;
}

}  // namespace

float CombineCoverage(float a, float b, MaskCombine combine) {
  a = std::clamp(a, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  switch (combine) {
    case MaskCombine::Add:
      return std::max(a, b);
    case MaskCombine::Subtract:
      return a * (1.0f - b);
    case MaskCombine::Intersect:
      return std::min(a, b);
    case MaskCombine::Replace:
      return b;
    case MaskCombine::Exclude:
      return a * (1.0f - b) + (1.0f - a) * b;
  }
  return 0.0f;
}

double MaskFalloffShape(double x, double feather, std::int32_t falloff) {
  if (!(feather > 0.0)) return x < 0.0 ? 1.0 : 0.0;
  const double t = std::clamp(0.5 - x / feather, 0.0, 1.0);
  switch (falloff) {
    case 0:
      return t * t * (3.0 - 2.0 * t);
    case 2:
      return t * t;
    case 3:
      return 1.0 - (1.0 - t) * (1.0 - t);
    default:
      return t;
  }
}

bool RasterizeMask(const Mask& mask, std::int64_t tick, std::int32_t frameWidth,
                   std::int32_t frameHeight, std::int32_t rasterWidth, std::int32_t rasterHeight,
                   MaskRaster* out, std::string* message, const MaskCancel& cancel) {
  if (out == nullptr || frameWidth <= 0 || frameHeight <= 0 || rasterWidth < 1 ||
      rasterWidth > kMaxMaskRasterSide || rasterHeight < 1 || rasterHeight > kMaxMaskRasterSide ||
      static_cast<std::int64_t>(rasterWidth) * rasterHeight > kMaxMaskRasterPixels) {
    return FailWith(message, kSizeMessage);
  }
  if (!mask.Validate(message)) return false;
  if (HasOptionCurves(mask)) {
    return RasterizeMask(WithSwitchesAt(mask, tick), tick, frameWidth, frameHeight, rasterWidth,
                         rasterHeight, out, message, cancel);
  }
  const RasterGeometry geometry{frameWidth,
                                frameHeight,
                                rasterWidth,
                                rasterHeight,
                                static_cast<double>(frameWidth) / rasterWidth,
                                static_cast<double>(frameHeight) / rasterHeight};
  std::vector<std::uint8_t> pixels;
  const bool drawn = NeedsPerContourPath(mask, tick)
                         ? PerContourPath(mask, tick, geometry, pixels, message, cancel)
                         : NormalPath(mask, tick, geometry, pixels, message, cancel);
  if (!drawn) return false;
  out->width = rasterWidth;
  out->height = rasterHeight;
  out->pixels = std::move(pixels);
  return true;
}

}  // namespace rhv::project
