// A playback preview file rendered through the preview render lane against the ffmpeg program:
// a 10 s 1080p30 H.264 clip (RHV_PREVIEW_BENCH_SECONDS changes the length) on a sequence of its
// size, the whole clip as one segment, exported the way the timeline preview queue asks for it
// (H.264 high profile, every frame a key frame, 60 Mbit/s, Matroska, no sound; decode, composite
// on the shared device, read back, libx264 at the preset of the fastest speed) against
// `ffmpeg -i clip -c:v libx264 -g 1` with the same preset, profile, bit rate and container and
// automatic threads on both sides. The sides run in alternating rounds; the medians of wall and
// CPU seconds are reported as counters (CPU: this process's own for the lane, the child's for
// the program).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/previews/export_preview_lane.h"
#include "gpu/device/graphics_device.h"
#include "platform/testing/bench_timing.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"

namespace {

using crl::platform::testing::CpuSeconds;
using crl::platform::testing::Median;
using crl::platform::testing::RunTimedFfmpeg;
using Timing = crl::platform::testing::WallAndCpu;

constexpr int kRounds = 3;

int PreviewBenchSeconds() {
  const char* text = std::getenv("RHV_PREVIEW_BENCH_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 10;
}

void PreviewRenderAgainstFfmpeg(benchmark::State& state) {
  auto device = crl::ui::GraphicsDevice::Create(true, false, 0);
  if (!device) {
    state.SkipWithError("no graphics device");
    return;
  }
  const int seconds = PreviewBenchSeconds();
  crl::platform::testing::TempFolder folder("rhv-preview-render-bench");
  const std::filesystem::path clip = folder.path() / "clip.mp4";
  if (!crl::platform::testing::MakeBenchClip1080p30(clip.string(), seconds)) {
    state.SkipWithError("the clip could not be made");
    return;
  }

  using rhv::project::testing::kSecond;
  auto project = std::make_shared<rhv::project::Project>();
  const std::uint64_t mediaId = rhv::project::testing::AddVideoMedia(
      *project, clip.u16string(), 1920, 1080, {30, 1}, seconds * kSecond);
  const std::uint64_t sequenceId = project
                                       ->AddSequence(u"Bench", {30, 1}, 1920, 1080, 48000,
                                                     rhv::project::SequenceKind::Timeline, 0)
                                       ->id;
  // 25 frames a second of the fixtures' clock: `seconds` long whatever the sequence's rate.
  rhv::project::Clip placed = rhv::project::testing::FrameClip(
      project->NextId(), rhv::project::ClipKind::Video, 0, seconds * 25, mediaId);
  placed.motion.Reset(1920, 1080);
  project->MutableSequence(sequenceId)
      ->MutableTrack(rhv::project::testing::VideoTrackOf(*project, sequenceId))
      ->InsertClip(placed);

  // What the timeline preview queue asks of its lane for an automatic H.264 segment.
  rhv::media::PreviewRenderRequest request;
  request.project = project;
  request.sequenceId = sequenceId;
  request.videoCodec = 1;
  request.profile = 4;
  request.keyFrameDistance = 1;
  request.width = 1920;
  request.height = 1080;
  request.frameRate = {30, 1};
  request.rangeStart = 0;
  request.rangeEnd = seconds * kSecond;
  request.color.matrix = rhv::project::ColorMatrix::Bt709;
  request.color.range = rhv::project::ColorRange::Limited;
  request.color.transfer = rhv::project::ColorTransfer::Bt1886;
  request.color.primaries = rhv::project::ColorPrimaries::Bt709;
  request.leaveOutGeneratedClips = true;

  rhv::media::ExportPreviewRenderLane lane;
  lane.SetGraphicsDevice(device, nullptr);
  auto ours = [&](int round, Timing* timing) {
    request.outputPath = folder.path() / ("ours" + std::to_string(round) + ".mkv");
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    if (!lane.Submit(request)) return false;
    std::vector<rhv::media::PreviewRenderResult> results;
    while (results.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      results = lane.TakeResults();
    }
    timing->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing->cpu = CpuSeconds(RUSAGE_SELF) - cpu;
    return results.size() == 1 && results.front().success;
  };
  auto theirs = [&](int round, Timing* timing) {
    const auto path = folder.path() / ("theirs" + std::to_string(round) + ".mkv");
    return RunTimedFfmpeg(
        {"-i", clip.string(), "-an", "-c:v", "libx264", "-preset", "veryfast", "-g", "1",
         "-profile:v", "high", "-b:v", "60000000", "-pix_fmt", "yuv420p", path.string()},
        timing);
  };
  crl::platform::testing::SideBySide timings;
  for (auto _ : state) {
    if (!crl::platform::testing::RunAlternatingRounds(kRounds, ours, theirs, timings)) {
      state.SkipWithError("a render failed");
      return;
    }
  }
  state.counters["preview_wall_s"] = Median(timings.oursWall);
  state.counters["preview_cpu_s"] = Median(timings.oursCpu);
  state.counters["ffmpeg_wall_s"] = Median(timings.theirsWall);
  state.counters["ffmpeg_cpu_s"] = Median(timings.theirsCpu);
  state.counters["speed_vs_ffmpeg"] = Median(timings.theirsWall) / Median(timings.oursWall);
  state.counters["frames"] = seconds * 30;
}

BENCHMARK(PreviewRenderAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
