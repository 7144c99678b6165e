#include "media/analyses/stabilization/stabilization_motion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "media/import/import_classification.h"
#include "media/video/video_decoder.h"
#include "platform/time/rational.h"

namespace rhv::media {

namespace {

constexpr double kNoCorrelation = -1e300;
constexpr std::int32_t kHorizontalRange = 19;

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StabilizationProfiles(const std::vector<float>& grid, std::int32_t gridWidth,
                           std::int32_t gridHeight, std::vector<float>& columns,
                           std::vector<float>& rows) {
  columns.assign(static_cast<std::size_t>(gridWidth), 0.0f);
  rows.assign(static_cast<std::size_t>(gridHeight), 0.0f);
  for (std::int32_t r = 0; r < gridHeight; ++r) {
    for (std::int32_t c = 0; c < gridWidth; ++c) {
      const float value = grid[static_cast<std::size_t>(r) * gridWidth + c];
      columns[static_cast<std::size_t>(c)] += value;
      rows[static_cast<std::size_t>(r)] += value;
    }
  }
}

}  // namespace

std::int32_t StabilizationGridHeight(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return 16;
  const std::int64_t rows = static_cast<std::int64_t>(height) * kStabilizationGridWidth / width;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(rows, 16, kStabilizationMaxGridHeight));
}

double ProfileCorrelation(const std::vector<float>& previous, const std::vector<float>& current,
                          std::int32_t shift) {
  const std::int64_t n = static_cast<std::int64_t>(previous.size());
  if (previous.size() != current.size() || n == 0) return kNoCorrelation;
  const std::int64_t begin = std::max<std::int64_t>(0, -shift);
  const std::int64_t end = std::min<std::int64_t>(n, n - shift);
  const std::int64_t overlap = end - begin;
  if (overlap <= 0 || overlap < n / 4) return kNoCorrelation;
  double meanA = 0.0;
  double meanB = 0.0;
  for (std::int64_t j = begin; j < end; ++j) {
    meanA += previous[static_cast<std::size_t>(j)];
    meanB += current[static_cast<std::size_t>(j + shift)];
  }
  meanA /= static_cast<double>(overlap);
  meanB /= static_cast<double>(overlap);
  double products = 0.0;
  double squaresA = 0.0;
  double squaresB = 0.0;
  for (std::int64_t j = begin; j < end; ++j) {
    const double a = previous[static_cast<std::size_t>(j)] - meanA;
    const double b = current[static_cast<std::size_t>(j + shift)] - meanB;
    products += a * b;
    squaresA += a * a;
    squaresB += b * b;
  }
  if (squaresA < 1e-6 || squaresB < 1e-6) return kNoCorrelation;
  return products / std::sqrt(squaresA * squaresB);
}

std::int32_t EstimateProfileShift(const std::vector<float>& previous,
                                  const std::vector<float>& current, std::int32_t range) {
  const std::int32_t n = static_cast<std::int32_t>(previous.size());
  if (n < 2) return 0;
  const std::int32_t limit = std::min(n / 2, std::max(range, 1));
  double best = kNoCorrelation;
  std::int32_t answer = 0;
  for (std::int32_t s = -limit; s <= limit; ++s) {
    const double score = ProfileCorrelation(previous, current, s);
    if (score > best) {
      best = score;
      answer = s;
    }
  }
  return answer;
}

void DownscaleToLuma(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                     std::int32_t stride, std::int32_t gridWidth, std::int32_t gridHeight,
                     std::vector<float>& grid) {
  grid.assign(static_cast<std::size_t>(std::max(gridWidth, 0)) * std::max(gridHeight, 0), 0.0f);
  if (bgra == nullptr || width < 1 || height < 1 || gridWidth < 1 || gridHeight < 1) return;
  // A stride of 0 reads as packed rows.
  const std::int64_t rowBytes = stride > 0 ? stride : static_cast<std::int64_t>(width) * 4;
  for (std::int32_t r = 0; r < gridHeight; ++r) {
    const std::int64_t top = static_cast<std::int64_t>(r) * height / gridHeight;
    const std::int64_t bottom =
        std::max(static_cast<std::int64_t>(r + 1) * height / gridHeight, top + 1);
    for (std::int32_t c = 0; c < gridWidth; ++c) {
      const std::int64_t left = static_cast<std::int64_t>(c) * width / gridWidth;
      const std::int64_t right =
          std::max(static_cast<std::int64_t>(c + 1) * width / gridWidth, left + 1);
      double sum = 0.0;
      std::int64_t count = 0;
      for (std::int64_t y = top; y < bottom && y < height; ++y) {
        const std::uint8_t* row = bgra + y * rowBytes;
        for (std::int64_t x = left; x < right && x < width; ++x) {
          const std::uint8_t* p = row + x * 4;
          sum += 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
          ++count;
        }
      }
      grid[static_cast<std::size_t>(r) * gridWidth + c] =
          count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
    }
  }
}

StabilizationMotion AnalyzeStabilizationMotion(const std::u16string& path, std::int64_t duration,
                                               std::int64_t rateNum, std::int64_t rateDen,
                                               std::int32_t width, std::int32_t height,
                                               const std::atomic<bool>& cancel, std::string* error,
                                               const std::atomic<std::int64_t>* pauseUntil,
                                               std::atomic<float>* progress) {
  auto fail = [error](const std::string& text) {
    if (error != nullptr) *error = text;
    return StabilizationMotion{};
  };
  if (progress != nullptr) progress->store(0.0f);
  if (path.empty() || width < 1 || height < 1) return fail("That clip has no picture to stabilize.");
  if (IsStillImagePath(path))
    return fail("A still image holds one picture, so there is no motion to stabilize.");
  rhv::project::MediaItem item;
  item.path = path;
  item.duration = duration;
  item.frameRate = crl::Rational{rateNum, rateDen};
  item.width = width;
  item.height = height;
  item.videoStreams = 1;
  item.softwareDecodeOnly = true;
  VideoDecoder decoder = VideoDecoder::Create();
  if (!decoder.Open(item)) {
    return fail(decoder.LastError().empty() ? "The file could not be decoded for stabilization."
                                            : decoder.LastError());
  }
  const std::int32_t gridHeight = StabilizationGridHeight(width, height);
  const std::int32_t verticalRange = std::max(2, gridHeight / 5);
  const bool rateValid = rateNum != 0 && rateDen != 0;
  const std::int64_t frame =
      rateValid ? std::llround(static_cast<long double>(crl::kTicksPerSecond) * rateDen / rateNum)
                : 0;
  const std::int64_t gap = rateValid ? 2 * frame : 16934400000;
  const std::int64_t framePrime = rateValid ? std::max<std::int64_t>(frame, 1) : 4233600000;
  const std::int64_t budget =
      duration <= 0 ? 1024 : std::max<std::int64_t>(1024, 2 * (duration / framePrime) + 1024);
  if (cancel.load()) return fail("Stabilization was canceled.");

  StabilizationMotion motion;
  std::vector<float> grid;
  std::vector<float> columns;
  std::vector<float> rows;
  std::vector<float> previousColumns;
  std::vector<float> previousRows;
  float x = 0.0f;
  float y = 0.0f;
  std::int64_t frames = 0;
  for (;;) {
    if (pauseUntil != nullptr) {
      for (std::int64_t until = pauseUntil->load();
           until != 0 && SteadyMicroseconds() < until && !cancel.load();
           until = pauseUntil->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
    }
    const std::optional<VideoFrame> decoded = decoder.ReadFrame();
    if (!decoded) break;
    if (++frames > budget) break;
    if (progress != nullptr && duration > 0) {
      progress->store(static_cast<float>(
          std::clamp(static_cast<double>(decoded->time) / static_cast<double>(duration), 0.0, 1.0)));
    }
    const BgraFrameCheck check = CheckBgraFrame(*decoded);
    const bool tooSoon = !motion.times.empty() && decoded->time < motion.times.back() + gap;
    if (check.ok && !tooSoon) {
      DownscaleToLuma(decoded->pixels->data(), decoded->width, decoded->height, check.stride,
                      kStabilizationGridWidth, gridHeight, grid);
      StabilizationProfiles(grid, kStabilizationGridWidth, gridHeight, columns, rows);
      if (!motion.times.empty()) {
        x += static_cast<float>(EstimateProfileShift(previousColumns, columns, kHorizontalRange)) /
             static_cast<float>(kStabilizationGridWidth);
        y += static_cast<float>(EstimateProfileShift(previousRows, rows, verticalRange)) /
             static_cast<float>(gridHeight);
      }
      motion.times.push_back(decoded->time);
      motion.x.push_back(x);
      motion.y.push_back(y);
      std::swap(previousColumns, columns);
      std::swap(previousRows, rows);
    }
    if (cancel.load()) return fail("Stabilization was canceled.");
  }
  if (motion.times.size() < 2) return fail("There were not enough frames to estimate motion.");
  motion.valid = true;
  return motion;
}

}  // namespace rhv::media
