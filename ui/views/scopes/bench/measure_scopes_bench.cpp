// Frames per second of the scope measurement on 1080p frames, to set beside FFmpeg's histogram,
// waveform and vectorscope filters run over the same number of frames of the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/views/scopes/scope_measurement.h"

namespace {

// A frame with gradients in every channel, so every bin and cell sees traffic.
std::vector<uint8_t> GradientFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x + y) & 0xFF);
      p[3] = 255;
    }
  }
  return bytes;
}

void BM_MeasureScopes1080p(benchmark::State& state) {
  const std::vector<uint8_t> frame = GradientFrame(1920, 1080);
  const auto step = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(crl::ui::MeasureScopes(frame.data(), 1920, 1080, 1920 * 4, step));
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureScopes1080p)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
