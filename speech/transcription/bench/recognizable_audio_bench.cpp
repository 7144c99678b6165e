// The 16 kHz extraction of a ten-minute clip, against ffmpeg's own conversion of the same file
// (ffmpeg -i clip -ac 1 -ar 16000 -c:a pcm_s16le). Each is timed over one whole run, by the
// wall clock since ffmpeg works in a process of its own; the clip is made before either timing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "speech/transcription/clip_audio.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kSecond = crl::kTicksPerSecond;

// Ten minutes of 48 kHz stereo AAC, made once.
const fs::path& TenMinuteClip() {
  static crl::platform::testing::TempFolder folder("rhv-bench-clip");
  static const fs::path path = [] {
    const fs::path clip = folder.path() / "clip.m4a";
    crl::platform::testing::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000:duration=600", "-ac", "2",
                                     "-c:a", "aac", "-b:a", "128k", clip.string()});
    return clip;
  }();
  return path;
}

void BM_RecognizableAudio(benchmark::State& state) {
  rhv::project::MediaItem media;
  media.path = TenMinuteClip().u16string();
  crl::platform::testing::TempFolder out("rhv-bench-out");
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    std::string error;
    if (!rhv::media::WriteRecognizableAudio(media, 0, 0, 600 * kSecond, out.path() / "job.wav", cancel,
                                            &error)) {
      state.SkipWithError(error.c_str());
    }
  }
}
BENCHMARK(BM_RecognizableAudio)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_FfmpegConversion(benchmark::State& state) {
  const std::string clip = TenMinuteClip().string();
  crl::platform::testing::TempFolder out("rhv-bench-out");
  for (auto _ : state) {
    const auto run = crl::platform::testing::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                                      clip, "-ac", "1", "-ar", "16000",
                                                      "-c:a", "pcm_s16le", (out.path() / "job.wav").string()});
    if (run.exit_code != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegConversion)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
