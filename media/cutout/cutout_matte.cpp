#include "media/cutout/cutout_matte.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace rhv::media {
namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix64(std::uint64_t v) {
  std::uint64_t z = v + kGolden;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

std::uint8_t ToByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(value * 255.0 + 0.5, 0.0, 255.0));
}

// One line of a square filter: the extreme of each window [i - k, i + k], clipped to the line.
template <typename Better>
void FilterLine(const float* in, float* out, std::int32_t count, std::ptrdiff_t step,
                std::int32_t k, std::vector<std::int32_t>& window, Better better) {
  std::int32_t head = 0;
  std::int32_t tail = 0;  // window[head, tail) holds indices, their values in order of preference
  std::int32_t next = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t last = std::min(count - 1, i + k);
    for (; next <= last; ++next) {
      const float value = in[next * step];
      while (tail > head && !better(in[window[static_cast<std::size_t>(tail - 1)] * step], value))
        --tail;
      window[static_cast<std::size_t>(tail++)] = next;
    }
    while (window[static_cast<std::size_t>(head)] < i - k)
      ++head;
    out[i * step] = in[window[static_cast<std::size_t>(head)] * step];
  }
}

template <typename Better>
void Filter2D(std::vector<float>& plane, std::int32_t width, std::int32_t height,
              std::int32_t radius, Better better) {
  if (width <= 0 || height <= 0 || radius <= 0 ||
      plane.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  std::vector<float> scratch(plane.size());
  std::vector<std::int32_t> window(static_cast<std::size_t>(std::max(width, height)));
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    FilterLine(plane.data() + row, scratch.data() + row, width, 1, radius, window, better);
  }
  for (std::int32_t x = 0; x < width; ++x) {
    FilterLine(scratch.data() + x, plane.data() + x, height, width, radius, window, better);
  }
}

}  // namespace

std::uint64_t HashCutoutParams(const CutoutParams& p) {
  std::uint64_t h = (Mix64(Bits(p.threshold)) ^ 0xCBF29CE484222325ULL) * kGolden;
  const std::uint64_t rest[] = {Bits(p.feather),
                                Bits(p.choke),
                                p.invert ? 1u : 0u,
                                Bits(p.mix),
                                static_cast<std::uint64_t>(static_cast<std::int64_t>(p.view)),
                                static_cast<std::uint64_t>(static_cast<std::int64_t>(p.fill)),
                                Bits(p.fillRed),
                                Bits(p.fillGreen),
                                Bits(p.fillBlue)};
  for (const std::uint64_t v : rest)
    h = (h ^ (h >> 29) ^ Mix64(v)) * kGolden;
  h ^= h >> 29;
  return h == 0 ? 1 : h;
}

BackgroundColor EstimateBackgroundColor(const std::uint8_t* rgba, std::int32_t width,
                                        std::int32_t height) {
  BackgroundColor color;
  if (rgba == nullptr || width <= 0 || height <= 0) return color;
  const std::int32_t shorter = std::min(width, height);
  const std::int32_t n = std::min(std::max(2, shorter / 32), shorter);
  std::vector<float> channels[3];
  auto take = [&](std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                       4;
    for (int c = 0; c < 3; ++c)
      channels[c].push_back(p[c] / 255.0f);
  };
  for (std::int32_t x = 0; x < width; ++x) {
    for (std::int32_t y = 0; y < n; ++y)
      take(x, y);
    for (std::int32_t y = height - n; y < height; ++y)
      take(x, y);
  }
  for (std::int32_t y = n; y < height - n; ++y) {
    for (std::int32_t x = 0; x < n; ++x)
      take(x, y);
    for (std::int32_t x = width - n; x < width; ++x)
      take(x, y);
  }
  float* out[3] = {&color.red, &color.green, &color.blue};
  for (int c = 0; c < 3; ++c) {
    std::vector<float>& values = channels[c];
    if (values.empty()) continue;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    *out[c] = *middle;
  }
  return color;
}

void MaxFilter2D(std::vector<float>& plane, std::int32_t width, std::int32_t height,
                 std::int32_t radius) {
  Filter2D(plane, width, height, radius,
           [](float kept, float incoming) { return kept > incoming; });
}

void MinFilter2D(std::vector<float>& plane, std::int32_t width, std::int32_t height,
                 std::int32_t radius) {
  Filter2D(plane, width, height, radius,
           [](float kept, float incoming) { return kept < incoming; });
}

void BuildCutoutMatte(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                      std::int32_t height, std::vector<std::uint8_t>& matte,
                      const CutoutParams& params) {
  if (width <= 0 || height <= 0) return;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (rgba.size() / 4 < pixels || matte.size() < pixels) return;
  const BackgroundColor background = EstimateBackgroundColor(rgba.data(), width, height);
  const double t = std::clamp(static_cast<double>(params.threshold), 0.02, 0.98);
  const double f = std::clamp(static_cast<double>(params.feather), 0.0, 0.5);
  const double cx = (width - 1) / 2.0;
  const double cy = (height - 1) / 2.0;
  const double reach = std::sqrt(cx * cx + cy * cy) + 1.0;
  std::vector<float> score(pixels);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x);
      const std::uint8_t* p = rgba.data() + i * 4;
      const double dr = p[0] / 255.0 - background.red;
      const double dg = p[1] / 255.0 - background.green;
      const double db = p[2] / 255.0 - background.blue;
      const double c = std::sqrt(dr * dr + dg * dg + db * db);
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      score[i] = static_cast<float>(std::clamp(c * 1.15 + (1.0 - d / reach) * 0.18, 0.0, 1.0));
    }
  }
  const auto k =
      static_cast<std::int32_t>(std::lround(std::fabs(static_cast<double>(params.choke)) * 24.0));
  if (k > 0) {
    if (params.choke > 0) {
      MaxFilter2D(score, width, height, k);
    } else {
      MinFilter2D(score, width, height, k);
    }
  }
  const double lo = t - f / 2.0;
  const double hi = t + f / 2.0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const double v = params.invert ? 1.0 - score[i] : score[i];
    const double alpha = v <= lo ? 0.0 : v >= hi ? 1.0 : (v - lo) / (hi - lo + 0.000001);
    matte[i] = static_cast<std::uint8_t>(std::floor(alpha * 255.0 + 0.5));
  }
}

std::uint8_t SampleMatte(const std::uint8_t* matte, std::int32_t width, std::int32_t height,
                         float u, float v) {
  if (matte == nullptr || width <= 0 || height <= 0) return 0;
  const double cu = std::clamp(static_cast<double>(u), 0.0, 1.0);
  const double cv = std::clamp(static_cast<double>(v), 0.0, 1.0);
  const double fx = (width - 1) * cu;
  const double fy = (height - 1) * cv;
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const std::int32_t ix1 = std::min(width - 1, ix + 1);
  const std::int32_t iy1 = std::min(height - 1, iy + 1);
  auto at = [&](std::int32_t x, std::int32_t y) {
    return static_cast<double>(matte[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)]);
  };
  const double top = at(ix, iy) + (at(ix1, iy) - at(ix, iy)) * (fx - ix);
  const double bottom = at(ix, iy1) + (at(ix1, iy1) - at(ix, iy1)) * (fx - ix);
  return static_cast<std::uint8_t>(std::floor(top + (bottom - top) * (fy - iy) + 0.5));
}

void BgraToRgba(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::vector<std::uint8_t>& rgba) {
  if (bgra == nullptr || width <= 0 || height <= 0 || stride < width * 4) return;
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = bgra + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* to =
        rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (std::int32_t x = 0; x < width; ++x) {
      to[x * 4 + 0] = from[x * 4 + 2];
      to[x * 4 + 1] = from[x * 4 + 1];
      to[x * 4 + 2] = from[x * 4 + 0];
      to[x * 4 + 3] = from[x * 4 + 3];
    }
  }
}

void ComputeCutoutMatte(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                        std::int32_t height, const CutoutParams& params,
                        std::vector<std::uint8_t>* matte) {
  if (matte == nullptr || rgba.empty() || width <= 0 || height <= 0) return;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (matte->capacity() < size)
    matte->reserve(std::max(size, matte->capacity() + matte->capacity() / 2));
  matte->assign(size, 0);
  BuildCutoutMatte(rgba, width, height, *matte, params);
}

void CompositeCutout(std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                     std::int32_t stride, const std::vector<std::uint8_t>& matte,
                     std::int32_t matteWidth, std::int32_t matteHeight,
                     const CutoutParams& params) {
  if (bgra == nullptr || width <= 0 || height <= 0 || stride <= 0 || stride / 4 < width) return;
  if (matteWidth <= 0 || matteHeight <= 0 ||
      matte.size() < static_cast<std::size_t>(matteWidth) * static_cast<std::size_t>(matteHeight)) {
    return;
  }
  const double mix = std::clamp(static_cast<double>(params.mix), 0.0, 1.0);
  const double fill[3] = {std::clamp(static_cast<double>(params.fillBlue), 0.0, 1.0),
                          std::clamp(static_cast<double>(params.fillGreen), 0.0, 1.0),
                          std::clamp(static_cast<double>(params.fillRed), 0.0, 1.0)};
  auto sample = [&](double u, double v) {
    return SampleMatte(matte.data(), matteWidth, matteHeight, static_cast<float>(u),
                       static_cast<float>(v)) /
           255.0;
  };
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * stride;
    const double v = height < 2 ? 0.0 : static_cast<double>(y) / (height - 1);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
      const double u = width < 2 ? 0.0 : static_cast<double>(x) / (width - 1);
      const double m = sample(u, v);
      if (params.view == 1) {
        const double c = (x / 8 + y / 8) % 2 == 1 ? 0.72 : 0.28;
        const std::uint8_t grey = ToByte((m - c) * mix + c);
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
      } else if (params.view == 2) {
        const double mr = sample(std::min(u + 1.0 / width, 1.0), v);
        const double md = sample(u, std::min(v + 1.0 / height, 1.0));
        const double e = mix * std::clamp(std::fabs(m - md) + std::fabs(m - mr), 0.0, 1.0);
        p[0] = ToByte((1 - e) * (p[0] / 255.0));
        p[1] = ToByte((1 - e) * (p[1] / 255.0) + e);
        p[2] = ToByte((1 - e) * (p[2] / 255.0) + e);
      } else {
        double target[4];
        const double alpha = p[3] / 255.0;
        for (int c = 0; c < 3; ++c) {
          const double old = p[c] / 255.0;
          target[c] = params.fill != 0 ? fill[c] + (old - fill[c]) * m : old;
        }
        target[3] = params.fill != 0 ? alpha : alpha * m;
        for (int c = 0; c < 4; ++c) {
          const double old = p[c] / 255.0;
          p[c] = ToByte(old + (target[c] - old) * mix);
        }
      }
    }
  }
}

}  // namespace rhv::media
