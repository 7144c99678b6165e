// The blur of an ornament canvas at a small and at the largest panel blur: running sums keep the
// two close, whatever the radius. Filling a canvas with many anti-aliased shapes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/raster/raster_canvas.h"

namespace {

std::vector<uint32_t> Noise(size_t count) {
  std::vector<uint32_t> pixels(count);
  uint32_t x = 2463534242u;
  for (uint32_t& p : pixels) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p = x | 0xFF000000u;
  }
  return pixels;
}

void BM_BlurCanvas(benchmark::State& state) {
  const int32_t width = 320;
  const int32_t height = 180;
  const std::vector<uint32_t> source = Noise(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    std::vector<uint32_t> pixels = source;
    crl::ui::BlurPixels(pixels, width, height, static_cast<float>(state.range(0)));
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_BlurCanvas)->Arg(2)->Arg(40);

void BM_FillShapes(benchmark::State& state) {
  for (auto _ : state) {
    crl::ui::RasterCanvas canvas(320, 180, {0, 0, 1280, 720});
    for (int i = 0; i < 100; ++i) {
      const float f = static_cast<float>(i);
      canvas.FillCircle({f * 12.0f, 360.0f + f}, 40.0f, {0.8f, 0.4f, 0.2f, 0.5f});
      canvas.FillRoundedRect({f * 10.0f, f * 5.0f, 200.0f, 120.0f}, 24.0f, {0.2f, 0.6f, 1, 0.3f});
      const crl::Point tri[] = {{f * 11.0f, 0}, {f * 11.0f + 80.0f, 700}, {f * 11.0f - 60.0f, 650}};
      canvas.FillPolygon(tri, 3, {1, 1, 1, 0.2f});
    }
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}
BENCHMARK(BM_FillShapes);

}  // namespace

BENCHMARK_MAIN();
