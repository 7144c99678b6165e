// Decoding 1080p H.264 to BGRA frames, side by side with the ffmpeg program decoding the same
// file to rawvideo BGRA with the same (automatic) thread count. Prints frames per second of both
// and their ratio, then runs the Google Benchmark timing of our decoder alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "media/video/video_decoder.h"
#include "platform/text/text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path& Clip() {
  static const std::filesystem::path clip = [] {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "rhv-bench-1080p.mp4";
    rhv::media::testing::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=4",
                                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                    out.string()});
    return out;
  }();
  return clip;
}

int DecodeOurs() {
  const auto item = rhv::media::ProbeMedia(crl::platform::WidenText(Clip().string())).item;
  rhv::media::VideoDecoder decoder = rhv::media::VideoDecoder::Create();
  if (!decoder.Open(item)) return 0;
  int frames = 0;
  while (decoder.ReadFrame()) ++frames;
  return frames;
}

void BM_DecodeToBgra(benchmark::State& state) {
  int frames = 0;
  for (auto _ : state) frames += DecodeOurs();
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

double BestSeconds(const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = DecodeOurs();
  const double ours = BestSeconds([] { DecodeOurs(); });
  const double theirs = BestSeconds([] {
    rhv::media::testing::RunFfmpeg({"-threads", "0", "-i", Clip().string(), "-f", "rawvideo",
                                    "-pix_fmt", "bgra", "-y", "/dev/null"});
  });
  std::printf("1080p H.264 to BGRA: %d frames; ours %.1f fps, ffmpeg program %.1f fps, ratio %.2fx\n",
              frames, frames / ours, frames / theirs, theirs / ours);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
