#include "media/scene_colors/scene_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {
constexpr std::int64_t kQuarterSecond = 63504000000;
}

std::int64_t SceneColorStep(std::int64_t rateNum, std::int64_t rateDen) {
  if (rateNum == 0 || rateDen == 0) return kQuarterSecond;
  return std::max(crl::MulDiv128(rateDen, crl::kTicksPerSecond, rateNum), kQuarterSecond);
}

void AverageFrameColor(const std::uint8_t* pixels, int width, int height, std::int64_t rowPitch,
                       std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue) {
  for (std::uint8_t* out : {red, green, blue}) {
    if (out != nullptr) *out = 0;
  }
  if (pixels == nullptr || width <= 0 || height <= 0 || !red || !green || !blue) return;
  const int columns = std::min(width, 16);
  const int rows = std::min(height, 16);
  double sums[3] = {0, 0, 0};
  int count = 0;
  for (int pass = 0; pass < 2 && count == 0; ++pass) {
    sums[0] = sums[1] = sums[2] = 0;
    for (int i = 0; i < rows; ++i) {
      const std::int64_t y = static_cast<std::int64_t>(i) * height / rows;
      for (int j = 0; j < columns; ++j) {
        const std::int64_t x = static_cast<std::int64_t>(j) * width / columns;
        const std::uint8_t* p = pixels + y * rowPitch + 4 * x;
        if (pass == 0 && std::max({p[0], p[1], p[2]}) < 24) continue;
        sums[0] += p[2];
        sums[1] += p[1];
        sums[2] += p[0];
        ++count;
      }
    }
    // Fewer than one sample in twenty above near-black: average everything instead.
    if (pass == 0 && count * 20 < rows * columns) count = 0;
  }
  if (count == 0) return;
  std::uint8_t* outs[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    *outs[c] = static_cast<std::uint8_t>(std::lround(std::clamp(sums[c] / count, 0.0, 255.0)));
  }
}

std::array<float, 4> SceneColorAt(const std::vector<SceneColorSegment>& track, std::int64_t time) {
  if (track.empty()) return {0.0f, 0.0f, 0.0f, 1.0f};
  std::int64_t t = std::max<std::int64_t>(time, 0);
  const SceneColorSegment* found = &track.back();
  for (const SceneColorSegment& segment : track) {
    if (t < segment.duration) {
      found = &segment;
      break;
    }
    t -= segment.duration;
  }
  return {found->red / 255.0f, found->green / 255.0f, found->blue / 255.0f, 1.0f};
}

void AppendSceneColor(std::vector<SceneColorSegment>& track, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue, std::int64_t duration) {
  if (duration <= 0) return;
  const auto quantise = [](std::uint8_t v) { return static_cast<std::uint8_t>((v & 0xF0) | 8); };
  const SceneColorSegment color{quantise(red), quantise(green), quantise(blue), duration};
  if (!track.empty()) {
    SceneColorSegment& last = track.back();
    if (std::abs(last.red - color.red) <= 24 && std::abs(last.green - color.green) <= 24 &&
        std::abs(last.blue - color.blue) <= 24) {
      last.duration += duration;
      return;
    }
  }
  track.push_back(color);
}

}  // namespace rhv::media
