// Building the peak pyramid of a 10-minute mono file at 48000 Hz, with the block sizes of the
// waveform peaks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/peaks/peak_pyramid.h"

namespace {

void BM_BuildPeakPyramidTenMinutes(benchmark::State& state) {
  constexpr size_t kFrames = 48000 * 600;
  std::vector<float> samples(kFrames);
  for (size_t i = 0; i < kFrames; ++i)
    samples[i] = std::sin(0.001f * static_cast<float>(i));
  for (auto _ : state) {
    crl::audio::PeakPyramidBuilder builder(48000, 1, {256, 4096, 65536});
    for (size_t at = 0; at < kFrames; at += 4096) {
      builder.Push(samples.data() + at, std::min<size_t>(4096, kFrames - at));
    }
    benchmark::DoNotOptimize(builder.Finish(true));
  }
}
BENCHMARK(BM_BuildPeakPyramidTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
