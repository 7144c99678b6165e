// Probing 1,000 small files in one process, side by side with the ffprobe program run on the
// same files. Prints files per second of both and their ratio, then runs the Google Benchmark
// timing of our probe alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "media/probe/stream_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::u16string>& Files() {
  static crl::platform::testing::TempFolder folder("rhv-probe-bench");
  static const std::vector<std::u16string> files = [] {
    std::vector<std::u16string> paths;
    const std::filesystem::path source = rhv::media::testing::Fixture("h264_576p.mp4");
    for (int i = 0; i < 1000; ++i) {
      const std::filesystem::path copy = folder / ("clip" + std::to_string(i) + ".mp4");
      std::filesystem::copy_file(source, copy);
      paths.push_back(crl::platform::WidenText(copy.string()));
    }
    return paths;
  }();
  return files;
}

void ProbeAll() {
  for (const std::u16string& path : Files()) benchmark::DoNotOptimize(rhv::media::ProbeMediaFile(path));
}

void BM_ProbeThousandFiles(benchmark::State& state) {
  for (auto _ : state) ProbeAll();
  state.counters["files/s"] = benchmark::Counter(static_cast<double>(Files().size()) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProbeThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

bool RunFfprobe(const std::string& path) {
  const std::string command = "ffprobe -v error -show_streams -show_format '" + path + "' > /dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double count = static_cast<double>(Files().size());
  auto start = Clock::now();
  ProbeAll();
  const double ours = std::chrono::duration<double>(Clock::now() - start).count();
  start = Clock::now();
  for (const std::u16string& path : Files()) RunFfprobe(crl::platform::NarrowText(path));
  const double theirs = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("Probing %.0f files: ours %.0f files/s, ffprobe %.0f files/s, ratio %.2fx\n", count,
              count / ours, count / theirs, theirs / ours);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
