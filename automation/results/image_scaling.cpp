#include "automation/results/image_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace crl::automation {
namespace {

ScaledImage HalveOnce(const ScaledImage& source) {
  ScaledImage half;
  half.width = std::max(1, (source.width + 1) / 2);
  half.height = std::max(1, (source.height + 1) / 2);
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height * 4);
  for (std::int32_t y = 0; y < half.height; ++y) {
    for (std::int32_t x = 0; x < half.width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        int sum = 0;
        int count = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const std::int32_t sx = x * 2 + dx;
            const std::int32_t sy = y * 2 + dy;
            if (sx >= source.width || sy >= source.height) continue;
            sum += source.pixels[(static_cast<std::size_t>(sy) * source.width + sx) * 4 + channel];
            ++count;
          }
        }
        half.pixels[(static_cast<std::size_t>(y) * half.width + x) * 4 + channel] =
            static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return half;
}

ScaledImage Resample(const ScaledImage& source, std::int32_t width, std::int32_t height) {
  ScaledImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const double scaleX = static_cast<double>(source.width) / width;
  const double scaleY = static_cast<double>(source.height) / height;
  const auto at = [&](std::int32_t x, std::int32_t y, int channel) {
    return static_cast<double>(
        source.pixels[(static_cast<std::size_t>(y) * source.width + x) * 4 + channel]);
  };
  for (std::int32_t oy = 0; oy < height; ++oy) {
    const double sy = scaleY * (oy + 0.5) - 0.5;
    const std::int32_t y0 =
        std::clamp(static_cast<std::int32_t>(std::floor(sy)), 0, source.height - 1);
    const std::int32_t y1 = std::min(y0 + 1, source.height - 1);
    const double fy = std::clamp(sy - std::floor(sy), 0.0, 1.0);
    for (std::int32_t ox = 0; ox < width; ++ox) {
      const double sx = scaleX * (ox + 0.5) - 0.5;
      const std::int32_t x0 =
          std::clamp(static_cast<std::int32_t>(std::floor(sx)), 0, source.width - 1);
      const std::int32_t x1 = std::min(x0 + 1, source.width - 1);
      const double fx = std::clamp(sx - std::floor(sx), 0.0, 1.0);
      for (int channel = 0; channel < 4; ++channel) {
        const double top = at(x0, y0, channel) + (at(x1, y0, channel) - at(x0, y0, channel)) * fx;
        const double bottom =
            at(x0, y1, channel) + (at(x1, y1, channel) - at(x0, y1, channel)) * fx;
        const double value = std::round(top + (bottom - top) * fy);
        out.pixels[(static_cast<std::size_t>(oy) * width + ox) * 4 + channel] =
            static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      }
    }
  }
  return out;
}

}  // namespace

ScaledImage ScaleImageToWidth(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::int64_t stride, std::int32_t maxWidth) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < std::int64_t{width} * 4 ||
      std::int64_t{width} * height > (std::int64_t{1} << 30) || maxWidth <= 0) {
    return {};
  }
  ScaledImage picture;
  picture.width = width;
  picture.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  picture.pixels.resize(row * height);
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(picture.pixels.data() + row * y, pixels + stride * y, row);

  const std::int32_t targetWidth = std::min(width, maxWidth);
  if (targetWidth == width) return picture;
  const std::int32_t targetHeight = std::max<std::int32_t>(
      1, static_cast<std::int32_t>(std::round(static_cast<double>(targetWidth) * height / width)));
  while ((picture.width + 1) / 2 >= targetWidth) {
    picture = HalveOnce(picture);
    if (picture.width < 2) break;
  }
  if (picture.width == targetWidth && picture.height == targetHeight) return picture;
  return Resample(picture, targetWidth, targetHeight);
}

}  // namespace crl::automation
