// The message pump's idle cost: CPU time spent per second of wall time while a window is open
// and nothing happens. It should stay near zero: the loop sleeps in ppoll until input, posted
// work or a deadline.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "ui/core/element.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_PumpIdleCost(benchmark::State& state) {
  crl::ui::SetCurrentBackend(std::make_unique<crl::ui::HeadlessBackend>());
  crl::ui::Window window;
  crl::ui::WindowOptions options;
  options.secondary = true;
  window.Create(u"Idle", 400, 300, options);
  window.SetContent(std::make_shared<crl::ui::Element>());
  window.ShowNoActivate();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    crl::ui::StartTimer(std::chrono::milliseconds(200), [] { crl::ui::PostQuit(0); });
    crl::ui::RunMessageLoop();
    cpu += CpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  state.counters["cpu_ms_per_s"] = wall > 0 ? cpu * 1000 / wall : 0;
  crl::ui::SetCurrentBackend(nullptr);
}
BENCHMARK(BM_PumpIdleCost)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
