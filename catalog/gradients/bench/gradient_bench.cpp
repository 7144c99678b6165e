// One 1920-pixel row of a gradient per iteration, for each interpolation space and for a
// two-stop and a six-stop ramp: once through a prepared ramp's row evaluation, and once pixel by
// pixel through ApplyExtend and ColorAtF as a CPU painter without a lookup table would call them.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"

namespace {

using crl::color::GradientRamp;
using crl::color::GradientSpace;
using crl::color::GradientStopInterpolation;
using crl::color::PreparedGradientRamp;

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

// 1.5 periods across the row, so the mirror folds the ramp back once.
double RowPosition(int x) {
  return 1.5 * (x + 0.5) / kRowWidth;
}

GradientRamp RampFor(const benchmark::State& state) {
  return MakeRamp(static_cast<GradientSpace>(state.range(0)), static_cast<int>(state.range(1)));
}

// The positions are worked out inside the timed loop, as the per-pixel painter does.
void BM_GradientRow(benchmark::State& state) {
  const PreparedGradientRamp prepared(RampFor(state));
  std::vector<double> positions(kRowWidth);
  std::vector<std::array<float, 4>> row(kRowWidth);
  for (auto _ : state) {
    for (int x = 0; x < kRowWidth; ++x)
      positions[x] = RowPosition(x);
    prepared.EvaluateRow(positions, row);
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRowWidth);
}

void BM_GradientRowPerPixel(benchmark::State& state) {
  const GradientRamp ramp = RampFor(state);
  std::vector<std::array<float, 4>> row(kRowWidth);
  for (auto _ : state) {
    for (int x = 0; x < kRowWidth; ++x)
      row[x] = ramp.ColorAtF(ramp.ApplyExtend(RowPosition(x)));
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRowWidth);
}

BENCHMARK(BM_GradientRow)
    ->ArgNames({"space", "stops"})
    ->ArgsProduct({{0, 1, 2}, {2, 6}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradientRowPerPixel)
    ->ArgNames({"space", "stops"})
    ->ArgsProduct({{0, 1, 2}, {2, 6}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
