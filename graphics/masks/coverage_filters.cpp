#include "graphics/masks/coverage_filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace rhv::project {
namespace {

constexpr std::int32_t kBlurColumnBlock = 64;
constexpr std::int32_t kFieldColumnBlock = 32;
constexpr std::size_t kParallelFieldValues = 131071;
constexpr float kNoSeed = 1e20f;

std::int32_t BlurRadius(std::int32_t rasterSide, double blur, double frameSide) {
  const double r = std::round(rasterSide * blur / frameSide * 0.5);  // halves away from zero
  if (!(r > 0.0)) return 0;
  return static_cast<std::int32_t>(std::min(r, 2.0 * rasterSide));
}

// One filtered line: the running box sum of 2r + 1 samples, those beyond the line counting as 0.
void BoxRow(const float* in, float* out, std::int32_t length, std::int32_t r) {
  const float divisor = static_cast<float>(2 * r + 1);
  float sum = 0.0f;
  for (std::int32_t k = 0; k <= std::min(r, length - 1); ++k)
    sum += in[k];
  for (std::int32_t i = 0; i < length; ++i) {
    out[i] = sum / divisor;
    const std::int32_t entering = i + r + 1;
    const std::int32_t leaving = i - r;
    if (entering < length) sum += in[entering];
    if (leaving >= 0) sum -= in[leaving];
  }
}

bool BlurRows(const std::vector<float>& in, std::vector<float>& out, std::int32_t width,
              std::int32_t height, std::int32_t r, std::int32_t first, std::int32_t end,
              const MaskCancel& cancel) {
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  return ForRows(0, height, pixels, cancel, [&](std::int32_t y) {
    const float* source = in.data() + static_cast<std::size_t>(y) * width;
    float* target = out.data() + static_cast<std::size_t>(y) * width;
    if (y >= first && y < end) {
      BoxRow(source, target, width, r);
    } else {
      std::copy(source, source + width, target);
    }
  });
}

// Columns in blocks of 64 walked top to bottom, so that every step reads and writes whole row
// stretches; the sums run in double precision.
bool BlurColumns(const std::vector<float>& in, std::vector<float>& out, std::int32_t width,
                 std::int32_t height, std::int32_t r, std::int32_t first, std::int32_t end,
                 const MaskCancel& cancel) {
  const std::int32_t blocks = (width + kBlurColumnBlock - 1) / kBlurColumnBlock;
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  const double divisor = 2.0 * r + 1.0;
  std::atomic<bool> cancelled{false};
  const bool ran = ForRows(0, blocks, pixels, cancel, [&](std::int32_t block) {
    const std::int32_t c0 = block * kBlurColumnBlock;
    const std::int32_t c1 = std::min(c0 + kBlurColumnBlock, width);
    const std::int32_t f0 = std::max(c0, first);
    const std::int32_t f1 = std::min(c1, end);
    double sums[kBlurColumnBlock] = {};
    const auto at = [&](std::int32_t y, std::int32_t x) {
      return in[static_cast<std::size_t>(y) * width + x];
    };
    for (std::int32_t y = 0; y <= std::min(r, height - 1); ++y) {
      for (std::int32_t x = f0; x < f1; ++x)
        sums[x - c0] += at(y, x);
    }
    for (std::int32_t y = 0; y < height; ++y) {
      if (cancel && cancel()) {
        cancelled.store(true, std::memory_order_relaxed);
        return;
      }
      float* row = out.data() + static_cast<std::size_t>(y) * width;
      for (std::int32_t x = c0; x < c1; ++x) {
        if (x >= f0 && x < f1) {
          row[x] = static_cast<float>(sums[x - c0] / divisor);
        } else {
          row[x] = at(y, x);
        }
      }
      const std::int32_t entering = y + r + 1;
      const std::int32_t leaving = y - r;
      for (std::int32_t x = f0; x < f1; ++x) {
        if (entering < height) sums[x - c0] += at(entering, x);
        if (leaving >= 0) sums[x - c0] -= at(leaving, x);
      }
    }
  });
  return ran && !cancelled.load(std::memory_order_relaxed) && !(cancel && cancel());
}

// Scratch of one thread for distance rows and column blocks, kept for later calls and only grown.
struct FieldScratch {
  std::vector<float> seeds;
  std::vector<float> values;
  std::vector<std::int32_t> envelope;
  std::vector<double> boundaries;
  std::vector<float> block;

  void Reserve(std::int32_t length) {
    const std::size_t n = static_cast<std::size_t>(length);
    if (seeds.size() < n) {
      seeds.resize(n);
      values.resize(n);
      envelope.resize(n);
      boundaries.resize(n + 1);
    }
  }
};

FieldScratch& ThreadFieldScratch() {
  thread_local FieldScratch scratch;
  return scratch;
}

float Seed(float c, bool towardCovered, double k) {
  if (std::isnan(c)) return kNoSeed;
  if (towardCovered) {
    if (c <= 0.0f) return kNoSeed;
    const double d = std::max(0.5 - c, 0.0);
    return static_cast<float>(k * d * d);
  }
  if (c >= 1.0f) return kNoSeed;
  const double d = std::max(c - 0.5, 0.0);
  return static_cast<float>(k * d * d);
}

void FieldRow(const std::vector<float>& coverage, std::vector<float>& out, std::int32_t width,
              std::int32_t y, double scaleX, bool towardCovered, double k, FieldScratch& s) {
  s.Reserve(width);
  const float* source = coverage.data() + static_cast<std::size_t>(y) * width;
  for (std::int32_t x = 0; x < width; ++x)
    s.seeds[x] = Seed(source[x], towardCovered, k);
  DistanceTransform1D(s.seeds.data(), out.data() + static_cast<std::size_t>(y) * width, width,
                      scaleX, s.envelope.data(), s.boundaries.data());
}

void FieldColumn(std::vector<float>& out, std::int32_t width, std::int32_t height, std::int32_t x,
                 double scaleY, FieldScratch& s) {
  s.Reserve(height);
  for (std::int32_t y = 0; y < height; ++y)
    s.seeds[y] = out[static_cast<std::size_t>(y) * width + x];
  DistanceTransform1D(s.seeds.data(), s.values.data(), height, scaleY, s.envelope.data(),
                      s.boundaries.data());
  for (std::int32_t y = 0; y < height; ++y)
    out[static_cast<std::size_t>(y) * width + x] = s.values[y];
}

}  // namespace

bool BoxBlurCoverage(std::vector<float>& data, std::vector<float>& scratch, std::int32_t width,
                     std::int32_t height, double frameWidth, double frameHeight, double blur,
                     std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const MaskCancel& cancel) {
  if (!(blur > 0.0)) return true;
  scratch.resize(data.size());
  const std::int32_t horizontal = BlurRadius(width, blur, frameWidth);
  const std::int32_t vertical = BlurRadius(height, blur, frameHeight);
  for (int pass = 0; pass < 3; ++pass) {
    const std::int64_t widen = 3 - pass;
    if (horizontal > 0) {
      const auto first = static_cast<std::int32_t>(std::max<std::int64_t>(0, y0 - widen * horizontal));
      const auto end =
          static_cast<std::int32_t>(std::min<std::int64_t>(y1 + widen * horizontal, height));
      if (!BlurRows(data, scratch, width, height, horizontal, first, end, cancel)) return false;
      data.swap(scratch);
    }
    if (vertical > 0) {
      const auto first = static_cast<std::int32_t>(std::max<std::int64_t>(0, x0 - widen * vertical));
      const auto end =
          static_cast<std::int32_t>(std::min<std::int64_t>(x1 + widen * vertical, width));
      if (!BlurColumns(data, scratch, width, height, vertical, first, end, cancel)) return false;
      data.swap(scratch);
    }
  }
  return true;
}

bool DistanceField(const std::vector<float>& coverage, std::int32_t width, std::int32_t height,
                   double scaleX, double scaleY, bool towardCovered, std::vector<float>& out,
                   const MaskCancel& cancel) {
  out.resize(coverage.size());
  const double k = std::min(scaleX * scaleX, scaleY * scaleY);
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  const bool parallel = coverage.size() > kParallelFieldValues && MaskHardwareThreads() >= 2 &&
                        height > 1 && MaskWorkerCount(pixels, height) > 1;
  if (!parallel) {
    FieldScratch& s = ThreadFieldScratch();
    s.Reserve(std::max(width, height));
    for (std::int32_t y = 0; y < height; ++y) {
      if (cancel && cancel()) return false;
      FieldRow(coverage, out, width, y, scaleX, towardCovered, k, s);
    }
    for (std::int32_t x = 0; x < width; ++x) {
      if (cancel && cancel()) return false;
      FieldColumn(out, width, height, x, scaleY, s);
    }
    return true;
  }
  if (!ForRows(0, height, pixels, cancel, [&](std::int32_t y) {
        FieldRow(coverage, out, width, y, scaleX, towardCovered, k, ThreadFieldScratch());
      })) {
    return false;
  }
  const std::int32_t blocks = (width + kFieldColumnBlock - 1) / kFieldColumnBlock;
  std::atomic<bool> cancelled{false};
  const bool ran = ForRows(0, blocks, pixels, cancel, [&](std::int32_t block) {
    FieldScratch& s = ThreadFieldScratch();
    s.Reserve(height);
    const std::int32_t c0 = block * kFieldColumnBlock;
    const std::int32_t columns = std::min(kFieldColumnBlock, width - c0);
    const std::size_t area = static_cast<std::size_t>(columns) * height;
    if (s.block.size() < area) s.block.resize(area);
    // Column-major copy of the block, so each column transforms in place from contiguous memory.
    for (std::int32_t y = 0; y < height; ++y) {
      const float* row = out.data() + static_cast<std::size_t>(y) * width + c0;
      for (std::int32_t i = 0; i < columns; ++i)
        s.block[static_cast<std::size_t>(i) * height + y] = row[i];
    }
    for (std::int32_t i = 0; i < columns; ++i) {
      if (cancel && cancel()) {
        cancelled.store(true, std::memory_order_relaxed);
        return;
      }
      float* column = s.block.data() + static_cast<std::size_t>(i) * height;
      std::copy(column, column + height, s.seeds.begin());
      DistanceTransform1D(s.seeds.data(), column, height, scaleY, s.envelope.data(),
                          s.boundaries.data());
    }
    for (std::int32_t y = 0; y < height; ++y) {
      float* row = out.data() + static_cast<std::size_t>(y) * width + c0;
      for (std::int32_t i = 0; i < columns; ++i)
        row[i] = s.block[static_cast<std::size_t>(i) * height + y];
    }
  });
  return ran && !cancelled.load(std::memory_order_relaxed) && !(cancel && cancel());
}

void DistanceTransform1D(const float* in, float* out, std::int32_t count, double spacing,
                         std::int32_t* envelope, double* boundaries) {
  if (count <= 0) return;
  if (count == 1) {
    out[0] = in[0];
    return;
  }
  const double s2 = spacing * spacing;
  const auto lifted = [&](std::int32_t p) {
    return static_cast<double>(in[p]) + s2 * static_cast<double>(p) * p;
  };
  std::int32_t k = 0;
  envelope[0] = 0;
  boundaries[0] = -std::numeric_limits<double>::infinity();
  boundaries[1] = std::numeric_limits<double>::infinity();
  for (std::int32_t q = 1; q < count; ++q) {
    double meet = (lifted(q) - lifted(envelope[k])) / (2.0 * s2 * (q - envelope[k]));
    while (k > 0 && meet <= boundaries[k]) {
      --k;
      meet = (lifted(q) - lifted(envelope[k])) / (2.0 * s2 * (q - envelope[k]));
    }
    ++k;
    envelope[k] = q;
    boundaries[k] = meet;
    boundaries[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (std::int32_t q = 0; q < count; ++q) {
    while (boundaries[k + 1] < q)
      ++k;
    const double d = static_cast<double>(q) - envelope[k];
    out[q] = static_cast<float>(s2 * d * d + in[envelope[k]]);
  }
}

}  // namespace rhv::project
