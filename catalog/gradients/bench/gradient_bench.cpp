// One 1920-pixel row of a gradient per iteration, each pixel through ApplyExtend and ColorAtF as
// a CPU painter without a lookup table would call them, for each interpolation space and for a
// two-stop and a six-stop ramp.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"

namespace {

using crl::color::GradientRamp;
using crl::color::GradientSpace;
using crl::color::GradientStopInterpolation;

constexpr int kRowWidth = 1920;

GradientRamp MakeRamp(GradientSpace space, int colorStops) {
  GradientRamp ramp;
  ramp.space = space;
  ramp.repeat = crl::color::GradientRepeat::Mirror;
  for (int i = 0; i < colorStops; ++i) {
    const double offset = 100.0 * (colorStops - 1 - i) / (colorStops - 1);  // given in reverse
    const auto interpolation =
        i % 2 == 0 ? GradientStopInterpolation::Linear : GradientStopInterpolation::Smooth;
    ramp.colorStops.push_back(
        {offset, 0.1 * i, 1 - 0.15 * i, 0.5 + 0.08 * i, 35.0 + 5 * i, interpolation});
  }
  ramp.opacityStops = {{0, 100, 50, GradientStopInterpolation::Linear},
                       {100, 20, 60, GradientStopInterpolation::Smooth}};
  return ramp;
}

void BM_GradientRow(benchmark::State& state) {
  const GradientRamp ramp =
      MakeRamp(static_cast<GradientSpace>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::array<float, 4>> row(kRowWidth);
  for (auto _ : state) {
    for (int x = 0; x < kRowWidth; ++x) {
      // 1.5 periods across the row, so the mirror folds the ramp back once.
      row[x] = ramp.ColorAtF(ramp.ApplyExtend(1.5 * (x + 0.5) / kRowWidth));
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRowWidth);
}

BENCHMARK(BM_GradientRow)
    ->ArgNames({"space", "stops"})
    ->ArgsProduct({{0, 1, 2}, {2, 6}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
