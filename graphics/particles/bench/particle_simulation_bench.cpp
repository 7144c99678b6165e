#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/particles/particle_presets.h"
#include "graphics/particles/particle_settings.h"
#include "graphics/particles/particle_simulation.h"

namespace rhv::project {
namespace {

// A full frame of the busiest presets' kind: 4000 turbulent particles at 1080p.
void BM_Simulate4000(benchmark::State& state) {
  Effect effect = MakeParticlePresetParameters(0, 1);
  FindEffectParam(effect.params, u"Particles")->value = Curve(4000);
  const ParticleSettings settings = ResolveParticleSettings(effect, 0);
  std::vector<ParticleSprite> sprites(4000);
  double time = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(settings.Simulate(time, 1920, 1080, sprites.data(), 4000));
    time += 1.0 / 30.0;
  }
  state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_Simulate4000);

}  // namespace
}  // namespace rhv::project

BENCHMARK_MAIN();
