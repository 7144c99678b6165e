#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ui/controls/audio/spectrogram.h"

namespace {

// A minute of stereo sound at 48 kHz: the size of a typical clip a user previews.
void BM_SpectrogramOfAMinute(benchmark::State& state) {
  std::vector<float> samples(48000 * 60 * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(static_cast<float>(i) * 0.01f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(crl::ui::ComputeSpectrogram(samples.data(), samples.size(), 2, 48000));
  }
}
BENCHMARK(BM_SpectrogramOfAMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
