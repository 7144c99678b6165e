// Consolidate Media against the system's own copy: 20 files of 100 MiB (2 GiB) copied into a
// fresh folder on the same disk, the consolidation flushing each copy as it goes, `cp` followed
// by `sync` so both sides pay for reaching the disk. Each side runs once per benchmark run;
// bytes per second is the figure to compare.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/context/consolidate_media.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20;
constexpr std::size_t kFileBytes = std::size_t{100} << 20;

// The source files, written once and shared by both benchmarks. Kept beside the build rather
// than in the temporary folder, which may be memory rather than disk.
struct BenchSources {
  crl::platform::testing::TempFolder root{"consolidate-bench", fs::current_path()};
  std::vector<fs::path> files;

  BenchSources() {
    const std::string block(1 << 20, 'c');
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(root / ("src/clip" + std::to_string(i) + ".mov"));
      fs::create_directories(files.back().parent_path());
      std::ofstream out(files.back(), std::ios::binary);
      for (std::size_t written = 0; written < kFileBytes; written += block.size())
        out << block;
    }
    std::system("sync");
  }
};

BenchSources& Sources() {
  static BenchSources sources;
  return sources;
}

void BM_ConsolidateMedia(benchmark::State& state) {
  BenchSources& sources = Sources();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rhv::project::ConsolidatePlan plan;
    const fs::path destination = sources.root / ("consolidated" + std::to_string(run++));
    plan.destination = crl::platform::WidenText(destination.string());
    for (const fs::path& file : sources.files) {
      plan.files.push_back({1, u"clip", crl::platform::WidenText(file.string()),
                            crl::platform::WidenText((destination / file.filename()).string()),
                            kFileBytes, rhv::project::ConsolidateState::Pending, u""});
    }
    const std::atomic<bool> cancel{false};
    state.ResumeTiming();
    const auto result = rhv::app::RunConsolidateMedia(
        plan, rhv::project::ConsolidateTransfer::Copy, cancel, {});
    state.PauseTiming();
    if (result.copied != kFiles) state.SkipWithError("a copy failed");
    fs::remove_all(destination);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(BM_ConsolidateMedia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyAndSync(benchmark::State& state) {
  BenchSources& sources = Sources();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path destination = sources.root / ("copied" + std::to_string(run++));
    fs::create_directories(destination);
    std::string command = "cp";
    for (const fs::path& file : sources.files)
      command += " '" + file.string() + "'";
    command += " '" + destination.string() + "/' && sync";
    state.ResumeTiming();
    const int status = std::system(command.c_str());
    state.PauseTiming();
    if (status != 0) state.SkipWithError("cp failed");
    fs::remove_all(destination);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(BM_CopyAndSync)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
