// A 540p optimized media file of a 1080p H.264 clip, side by side with the ffmpeg program doing
// the same job (scale to 960 x 540, ProRes Proxy) with the same (automatic) thread count. Prints
// the seconds of one run of each and their ratio, then runs the Google Benchmark timing of ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "media/analyses/transcode/optimized_transcoder.h"
#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path& ProxyBenchFolder() {
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / "rhv-proxy-bench";
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

const fs::path& ProxyBenchClip() {
  static const fs::path clip = [] {
    const fs::path out = ProxyBenchFolder() / "clip-1080p.mp4";
    rhv::media::testing::RunFfmpeg({"-f", "lavfi", "-i",
                                    "testsrc2=size=1920x1080:rate=25:duration=4", "-c:v",
                                    "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                    out.string()});
    return out;
  }();
  return clip;
}

bool TranscodeOurs() {
  const auto item =
      rhv::media::ProbeMedia(crl::platform::WidenText(ProxyBenchClip().string())).item;
  rhv::media::OptimizedMediaPlan plan =
      rhv::media::PlanOptimizedMedia(item, 960, 540, {}, ProxyBenchFolder().u16string(), 0);
  plan.replaceExisting = true;
  return rhv::media::TranscodeOptimizedMedia(item, plan, nullptr, nullptr, nullptr).ok;
}

void TranscodeTheirs() {
  rhv::media::testing::RunFfmpeg({"-threads", "0", "-i", ProxyBenchClip().string(), "-vf",
                                  "scale=960:540", "-c:v", "prores_ks", "-profile:v", "0", "-an",
                                  (ProxyBenchFolder() / "ffmpeg.mkv").string()});
}

double SecondsOf(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Proxy540p(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TranscodeOurs());
}
BENCHMARK(BM_Proxy540p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  ProxyBenchClip();
  const double ours = SecondsOf([] { TranscodeOurs(); });
  const double theirs = SecondsOf(TranscodeTheirs);
  std::printf("540p ProRes Proxy of 4 s of 1080p H.264: ours %.2f s, ffmpeg program %.2f s, "
              "speed %.2fx of ffmpeg's\n",
              ours, theirs, theirs / ours);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
