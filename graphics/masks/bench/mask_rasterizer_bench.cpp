#include <benchmark/benchmark.h>

#include "graphics/masks/mask_rasterizer.h"

namespace rhv::project {
namespace {

// A feathered ellipse over a 1080p frame: contour rows and both distance fields.
void BM_FeatheredEllipse1080p(benchmark::State& state) {
  Mask mask(MaskShape::Ellipse, 1, 2);
  mask.feather = Curve(40);
  MaskRaster raster;
  for (auto _ : state) {
    RasterizeMask(mask, 0, 1920, 1080, 1920, 1080, &raster, nullptr);
    benchmark::DoNotOptimize(raster.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FeatheredEllipse1080p)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rhv::project

BENCHMARK_MAIN();
