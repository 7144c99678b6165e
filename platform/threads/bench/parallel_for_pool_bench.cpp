#include "platform/threads/parallel_for_pool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace crl::platform {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

// A saturation-and-warmth grade on 8-bit BGRA, pixel by pixel: the kind of per-pixel kernel the
// software renderer splits across cores.
void GradeRows(std::uint8_t* pixels, std::uint32_t firstRow, std::uint32_t endRow) {
  constexpr float kMatrix[3][3] = {
      {1.20f, -0.10f, -0.10f},  // blue from B, G, R
      {-0.05f, 1.15f, -0.10f},  // green
      {-0.10f, -0.05f, 1.25f},  // red
  };
  for (std::uint32_t row = firstRow; row < endRow; ++row) {
    std::uint8_t* p = pixels + static_cast<std::size_t>(row) * kWidth * 4;
    for (std::uint32_t x = 0; x < kWidth; ++x, p += 4) {
      const float b = p[0], g = p[1], r = p[2];
      for (int c = 0; c < 3; ++c) {
        const float v = kMatrix[c][0] * b + kMatrix[c][1] * g + kMatrix[c][2] * r + 2.0f;
        p[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }
}

std::vector<std::uint8_t> MakeFrame() {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<std::uint8_t>(i * 31);
  return frame;
}

void BM_GradeFrameSerial(benchmark::State& state) {
  std::vector<std::uint8_t> frame = MakeFrame();
  for (auto _ : state) {
    GradeRows(frame.data(), 0, kHeight);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GradeFrameSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: participants (the caller plus participants - 1 workers).
void BM_GradeFramePool(benchmark::State& state) {
  ParallelForPool pool(static_cast<unsigned>(state.range(0)));
  std::vector<std::uint8_t> frame = MakeFrame();
  for (auto _ : state) {
    pool.ParallelFor(kHeight, 1, [&](std::uint32_t begin, std::uint32_t end) {
      GradeRows(frame.data(), begin, end);
    });
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_GradeFramePool)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace crl::platform

BENCHMARK_MAIN();
