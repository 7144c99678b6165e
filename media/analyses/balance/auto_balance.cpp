#include "media/analyses/balance/auto_balance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/effects/look_params.h"
#include "media/video/video_decoder.h"
#include "media/video/video_frame.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

constexpr int kBalanceMaxReads = 1200;
constexpr std::int32_t kBalanceMaxWidth = 256;

// Byte values to linear light through the sRGB transfer function (IEC 61966-2-1).
const std::array<float, 256>& SrgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          static_cast<float>(v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

double EncodeSrgb(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x < 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

double SmoothBalance(double t) {
  return (3.0 - 2.0 * t) * t * t;
}

const std::u16string& DecodedPath(const project::MediaItem& media) {
  const bool optimized =
      media.optimizedState == project::OptimizedMediaState::Ready && !media.optimizedPath.empty();
  return optimized ? media.optimizedPath : media.path;
}

std::string WithDetail(std::string text, const std::string& detail) {
  if (!detail.empty()) text += ": " + detail;
  return text + ".";
}

}  // namespace

std::string MediaDisplayName(const project::MediaItem& media) {
  std::u16string name = std::filesystem::path(DecodedPath(media)).filename().u16string();
  if (name.empty()) name = media.name;
  if (name.empty()) return "the media file";
  return crl::platform::NarrowText(name);
}

gfx::RgbFloatImage DownsampleToLinear(std::span<const std::uint8_t> pixels, std::int32_t width,
                                      std::int32_t height, std::int32_t stride,
                                      std::int32_t maxSide) {
  gfx::RgbFloatImage image;
  if (pixels.empty() || width <= 0 || height <= 0 || stride < width * 4LL) return image;
  if (pixels.size() / static_cast<std::uint64_t>(stride) < static_cast<std::uint64_t>(height))
    return image;
  const std::int64_t factor =
      std::max<std::int64_t>((width + std::max(maxSide, 1) - 1) / std::max(maxSide, 1), 1);
  image.width = static_cast<std::uint32_t>(std::max<std::int64_t>(width / factor, 1));
  image.height = static_cast<std::uint32_t>(std::max<std::int64_t>(height / factor, 1));
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  const std::array<float, 256>& table = SrgbToLinearTable();
  for (std::uint32_t oy = 0; oy < image.height; ++oy) {
    const std::int64_t y0 = oy * factor;
    const std::int64_t y1 = std::min<std::int64_t>(y0 + factor, height);
    for (std::uint32_t ox = 0; ox < image.width; ++ox) {
      const std::int64_t x0 = ox * factor;
      const std::int64_t x1 = std::min<std::int64_t>(x0 + factor, width);
      double r = 0.0, g = 0.0, b = 0.0;
      for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = pixels.data() + y * stride;
        for (std::int64_t x = x0; x < x1; ++x) {
          b += table[row[x * 4]];
          g += table[row[x * 4 + 1]];
          r += table[row[x * 4 + 2]];
        }
      }
      const double count = static_cast<double>((y1 - y0) * (x1 - x0));
      float* out = &image.pixels[(static_cast<std::size_t>(oy) * image.width + ox) * 3];
      out[0] = static_cast<float>(r / count);
      out[1] = static_cast<float>(g / count);
      out[2] = static_cast<float>(b / count);
    }
  }
  return image;
}

BalanceStats MeasureBalanceStats(const gfx::RgbFloatImage& image) {
  BalanceStats stats;
  if (!image.Usable()) return stats;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  std::array<std::uint64_t, 256> histogram{};
  double sumR = 0, sumG = 0, sumB = 0, wR = 0, wG = 0, wB = 0, weights = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double r = EncodeSrgb(image.pixels[i * 3]);
    const double g = EncodeSrgb(image.pixels[i * 3 + 1]);
    const double b = EncodeSrgb(image.pixels[i * 3 + 2]);
    const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const auto bin = static_cast<std::int64_t>(l * 255.0 + 0.5);
    ++histogram[static_cast<std::size_t>(std::clamp<std::int64_t>(bin, 0, 255))];
    const double s1 = std::clamp((std::max({r, g, b}) - std::min({r, g, b}) - 0.1) / 0.3, 0.0, 1.0);
    const double s2 = std::clamp((l - 0.03) / 0.07, 0.0, 1.0);
    const double s3 = std::clamp((l - 0.9) / 0.07000005, 0.0, 1.0);
    const double w = (1.0 - SmoothBalance(s1)) * SmoothBalance(s2) * (1.0 - SmoothBalance(s3));
    sumR += r;
    sumG += g;
    sumB += b;
    wR += w * r;
    wG += w * g;
    wB += w * b;
    weights += w;
  }
  const double n = static_cast<double>(count);
  double mr = sumR / n, mg = sumG / n, mb = sumB / n;
  if (weights >= 0.02 * n) {
    mr = wR / weights;
    mg = wG / weights;
    mb = wB / weights;
  }
  stats.warm = static_cast<float>(mr - mb);
  stats.green = static_cast<float>(mg - (mb + mr) * 0.5);
  const auto level = [&](double fraction) {
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
      running += histogram[i];
      if (static_cast<double>(running) >= fraction * n) return static_cast<float>(i / 255.0);
    }
    return 1.0F;
  };
  stats.low = level(0.02);
  stats.median = level(0.5);
  stats.high = level(0.98);
  return stats;
}

AutoBalanceSolution SolveAutoBalance(const gfx::RgbFloatImage& image,
                                     const AutoBalanceTargets& targets) {
  AutoBalanceSolution solution;
  if (!image.Usable()) {
    solution.reason = "The frame has no picture to balance.";
    return solution;
  }
  struct Variable {
    std::u16string_view name;
    std::size_t slot = 0;
    float value = 0.0F;
    float low = 0.0F;
    float high = 0.0F;
    float step = 0.0F;
    float slope = 0.0F;
    bool enabled = false;
    float Clamp(float v) const { return std::clamp(v, low, high); }
  };
  const float exposureBound = std::max(targets.exposureBound, 0.0F);
  std::array<Variable, 4> vars{{{u"Exposure"}, {u"Temperature"}, {u"Tint"}, {u"Contrast"}}};
  const std::array<std::pair<float, float>, 4> bounds{
      {{-exposureBound, exposureBound},
       {-100.0F, 100.0F},
       {-100.0F, 100.0F},
       {targets.contrastLow, targets.contrastHigh}}};
  for (std::size_t i = 0; i < vars.size(); ++i) {
    for (const project::LookParamRow& row : project::LookParamTable()) {
      if (row.name != vars[i].name || row.id < 0 ||
          static_cast<std::size_t>(row.id) >= gfx::kColorGradeSlots)
        continue;
      vars[i].slot = static_cast<std::size_t>(row.id);
      vars[i].low = std::max(static_cast<float>(row.minimum), bounds[i].first);
      vars[i].high = std::min(static_cast<float>(row.maximum), bounds[i].second);
      vars[i].step = i == 0 ? 0.5F : 15.0F;
      vars[i].enabled = true;
    }
  }
  const gfx::ColorGradeParameters defaults = gfx::DefaultColorGradeParameters();
  const auto evaluate = [&] {
    gfx::RgbFloatImage graded = image;
    gfx::ColorGradeParameters params = defaults;
    for (const Variable& v : vars)
      if (v.enabled) params[v.slot] = v.value;
    gfx::ApplyColorGradeCpu(graded, params);
    ++solution.evaluations;
    return MeasureBalanceStats(graded);
  };
  const auto error = [&](std::size_t i, const BalanceStats& s) {
    switch (i) {
      case 0:
        return s.median - targets.median;
      case 1:
        return s.warm;
      case 2:
        return s.green;
      default:
        return (s.high - s.low) - targets.spread;
    }
  };
  BalanceStats stats = evaluate();
  solution.warmBefore = stats.warm;
  solution.greenBefore = stats.green;
  solution.medianBefore = stats.median;
  solution.spreadBefore = stats.high - stats.low;
  if (stats.high < 0.04F) {
    solution.reason =
        "The frame at the playhead is too dark to balance. Move the playhead to a lit frame and "
        "try again.";
    return solution;
  }
  if (stats.low > 0.96F) {
    solution.reason =
        "The frame at the playhead is too bright to balance. Move the playhead to a frame with "
        "detail and try again.";
    return solution;
  }
  constexpr float kTiny = 0.000001F;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    Variable& v = vars[i];
    if (!v.enabled) continue;
    const float f = error(i, stats);
    const float old = v.value;
    const float probe = v.Clamp(old + v.step);
    v.value = probe;
    const BalanceStats probed = evaluate();
    v.value = old;
    if (std::fabs(probe - old) < kTiny) {
      v.slope = 0.0F;
      continue;
    }
    v.slope = (error(i, probed) - f) / (probe - old);
    if (std::fabs(v.slope) >= kTiny && std::isfinite(old - f / v.slope))
      v.value = v.Clamp(old - f / v.slope);
    stats = evaluate();
    if (std::fabs(v.value - old) > kTiny) v.slope = (error(i, stats) - f) / (v.value - old);
  }
  while (solution.evaluations < 12) {
    std::array<float, 4> errors{};
    for (std::size_t i = 0; i < vars.size(); ++i)
      errors[i] = error(i, stats);
    for (std::size_t i = 0; i < vars.size(); ++i) {
      Variable& v = vars[i];
      if (!v.enabled || std::fabs(v.slope) < kTiny) continue;
      const float next = v.value - errors[i] / v.slope;
      if (std::isfinite(next)) v.value = v.Clamp(next);
    }
    stats = evaluate();
  }
  const auto roundTo = [](float value, float unit) {
    return static_cast<float>(std::round(static_cast<double>(value) / unit) * unit);
  };
  solution.exposure = roundTo(vars[0].value, 0.01F);
  solution.temperature = roundTo(vars[1].value, 0.1F);
  solution.tint = roundTo(vars[2].value, 0.1F);
  solution.contrast = roundTo(vars[3].value, 0.1F);
  solution.warmAfter = stats.warm;
  solution.greenAfter = stats.green;
  solution.medianAfter = stats.median;
  solution.spreadAfter = stats.high - stats.low;
  solution.ok = true;
  return solution;
}

gfx::RgbFloatImage DecodeBalanceFrame(const project::MediaItem& media, std::int64_t sourceTime,
                                      const std::atomic<bool>& cancel, std::string* message) {
  const auto fail = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
    return gfx::RgbFloatImage{};
  };
  if (media.videoStreams < 1) return fail("This clip has no picture to balance.");
  if (DecodedPath(media).empty() || media.offline)
    return fail("The media is offline. Relink it first.");
  project::MediaItem item = media;
  item.softwareDecodeOnly = true;
  VideoDecoder decoder = VideoDecoder::Create();
  if (!decoder.Open(item))
    return fail(WithDetail(MediaDisplayName(media) + " could not be decoded", decoder.LastError()));
  const std::int64_t length = media.videoDuration > 0 ? media.videoDuration : media.duration;
  const std::int64_t target =
      std::clamp<std::int64_t>(sourceTime, 0, std::max<std::int64_t>(length - 1, 0));
  if (!decoder.Seek(target))
    return fail(MediaDisplayName(media) + " could not seek to the frame at the playhead.");
  std::optional<VideoFrame> kept;
  for (int reads = 0; reads < kBalanceMaxReads; ++reads) {
    if (cancel.load()) return fail(kAutoBalanceCanceled);
    std::optional<VideoFrame> frame = decoder.ReadFrame();
    if (!frame) break;
    if (frame->pixels && !frame->pixels->empty() && frame->width > 0 && frame->height > 0) {
      kept = std::move(frame);
      if (media.stillImage) break;
      const std::int64_t end = kept->time + std::max<std::int64_t>(kept->duration, 0);
      if (!(kept->time < target && end <= target)) break;
    }
  }
  if (!kept)
    return fail(
        WithDetail(MediaDisplayName(media) + " has no readable picture", decoder.LastError()));
  const BgraFrameCheck check = CheckBgraFrame(*kept);
  if (!check.ok)
    return fail(
        WithDetail(MediaDisplayName(media) + " has no readable picture", decoder.LastError()));
  return DownsampleToLinear(*kept->pixels, kept->width, kept->height, check.stride,
                            kBalanceMaxWidth);
}

AutoBalanceAnalysis AnalyzeAutoBalance(const project::MediaItem& media, std::int64_t sourceTime,
                                       const std::atomic<bool>& cancel) {
  AutoBalanceAnalysis analysis;
  std::string decodeMessage;
  const gfx::RgbFloatImage image = DecodeBalanceFrame(media, sourceTime, cancel, &decodeMessage);
  if (cancel.load()) {
    analysis.canceled = true;
    analysis.message = kAutoBalanceCanceled;
    return analysis;
  }
  if (!image.Usable()) {
    analysis.message = !decodeMessage.empty()
                           ? decodeMessage
                           : MediaDisplayName(media) + " has no readable picture.";
    return analysis;
  }
  analysis.width = image.width;
  analysis.height = image.height;
  static_cast<AutoBalanceSolution&>(analysis) = SolveAutoBalance(image, AutoBalanceTargets{});
  if (!analysis.ok)
    analysis.message =
        analysis.reason != nullptr ? analysis.reason : "The frame could not be balanced.";
  return analysis;
}

}  // namespace rhv::media
