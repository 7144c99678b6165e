// A whole export against the ffmpeg program: one 1080p30 H.264 clip (60 s unless
// RHV_EXPORT_BENCH_SECONDS says otherwise) on a sequence of its size, exported through the export
// queue's job (the clip is shown unaltered, so its decoded pictures go straight to libx264 at the
// fastest speed's preset; RHV_EXPORT_BENCH_COMPOSE=1 sends them through the compositor and the
// read-back instead) against `ffmpeg -i clip -c:v libx264` with the same preset, B-frames, GOP,
// bit rate and automatic threads, neither with sound. The sides run in alternating rounds; the
// medians of wall and CPU seconds are reported as counters (CPU: this process's own for the
// export, the child's for the program), with the export's milliseconds per frame waiting for
// pictures, encoding (of which converting for the encoder) and rendering on the frame queue's
// worker, and how many frames the compositor made.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/job/export_job_run.h"
#include "export/queue/export_queue.h"
#include "export/request/export_request.h"
#include "export/telemetry/export_telemetry.h"
#include "gpu/device/graphics_device.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "project/testing/document_fixtures.h"
#include "platform/testing/bench_timing.h"

namespace {

using crl::platform::testing::Median;
using crl::platform::testing::CpuSeconds;
using crl::platform::testing::MakeBenchClip1080p30;
using crl::platform::testing::RunTimedFfmpeg;
using Timing = crl::platform::testing::WallAndCpu;

constexpr int kRounds = 3;

int BenchSeconds() {
  const char* text = std::getenv("RHV_EXPORT_BENCH_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 60;
}

bool ComposeEveryFrame() {
  const char* text = std::getenv("RHV_EXPORT_BENCH_COMPOSE");
  return text != nullptr && std::atoi(text) != 0;
}

void ExportJobAgainstFfmpeg(benchmark::State& state) {
  auto device = crl::ui::GraphicsDevice::Create(true, false, 0);
  if (!device) {
    state.SkipWithError("no graphics device");
    return;
  }
  const int seconds = BenchSeconds();
  crl::platform::testing::TempFolder folder("rhv-export-job-bench");
  const std::filesystem::path clip = folder.path() / "clip.mp4";
  if (!MakeBenchClip1080p30(clip.string(), seconds)) {
    state.SkipWithError("the clip could not be made");
    return;
  }

  using rhv::project::testing::kSecond;
  rhv::project::Project project;
  rhv::project::MediaItem item;
  item.path = clip.u16string();
  item.width = 1920;
  item.height = 1080;
  item.frameRate = {30, 1};
  item.videoStreams = 1;
  item.duration = item.videoDuration = seconds * kSecond;
  const std::uint64_t mediaId = project.AddMedia(item, 0).id;
  const std::uint64_t sequenceId =
      project.AddSequence(u"Bench", {30, 1}, 1920, 1080, 48000,
                          rhv::project::SequenceKind::Timeline, 0)
          ->id;
  // 25 frames a second of the fixtures' clock: `seconds` long whatever the sequence's rate.
  rhv::project::Clip placed = rhv::project::testing::FrameClip(
      project.NextId(), rhv::project::ClipKind::Video, 0, seconds * 25, mediaId);
  placed.motion.Reset(1920, 1080);
  project.MutableSequence(sequenceId)
      ->MutableTrack(rhv::project::testing::VideoTrackOf(project, sequenceId))
      ->InsertClip(placed);

  rhv::exporting::RenderSettings settings;
  settings.version = rhv::exporting::kRenderSettingsVersion;
  settings.videoCodec = rhv::exporting::kExportVideoH264;
  settings.exportAudio = false;
  settings.audioCodec = 0;
  settings.container = rhv::exporting::kExportContainerMp4;
  settings.encoderSpeed = 0;
  settings.videoBitRate = 20000000;
  settings.keyFrameDistance = 60;
  settings.encoderPerformance = 1;

  rhv::exporting::SetExportComposeEveryFrame(ComposeEveryFrame());
  rhv::exporting::ExportQueue queue(&rhv::exporting::RunExportJob);
  queue.SetGraphicsDevice(device, nullptr);
  crl::platform::testing::SideBySide timings;
  // Milliseconds per frame of our side's stages, to tell waiting for pictures from encoding.
  std::vector<double> awaitMs, encodeMs, convertMs, renderMs, composed;
  auto outputPath = [&folder](const char* side, int round) {
    return folder.path() / (side + std::to_string(round) + ".mp4");
  };
  auto ours = [&](int round, Timing* timing) {
    rhv::exporting::ExportArguments arguments;
    arguments.sequenceId = sequenceId;
    arguments.outputPath = outputPath("ours", round).u16string();
    arguments.settings = settings;
    rhv::exporting::ExportEntryOutcome outcome =
        rhv::exporting::BuildExportRequest(project, arguments);
    if (!outcome.ok) return false;
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    if (!queue.Submit(std::move(outcome.request))) return false;
    queue.WaitIdle();
    timing->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing->cpu = CpuSeconds(RUSAGE_SELF) - cpu;
    const auto done = queue.TakeCompleted();
    const rhv::exporting::ExportTelemetry::Snapshot t = queue.Telemetry().TakeSnapshot();
    const double frames = static_cast<double>(std::max<std::uint64_t>(t.framesEncoded, 1));
    awaitMs.push_back(static_cast<double>(t.stages[1].totalMicroseconds) / 1000.0 / frames);
    encodeMs.push_back(static_cast<double>(t.stages[2].totalMicroseconds) / 1000.0 / frames);
    convertMs.push_back(static_cast<double>(t.encoder.conversionMicroseconds) / 1000.0 / frames);
    // Decode, picture conversion and compositing on the frame queue's worker.
    const std::uint64_t render =
        t.frameQueue.values[5] + t.frameQueue.values[6] + t.frameQueue.values[7];
    renderMs.push_back(static_cast<double>(render) / 1000.0 / frames);
    // Frames the compositor made; the others went to the encoder as decoded.
    composed.push_back(static_cast<double>(t.frameQueue.values[0]));
    return done.size() == 1 && done.front().success;
  };
  auto theirs = [&](int round, Timing* timing) {
    return RunTimedFfmpeg({"-i", clip.string(), "-an", "-c:v", "libx264", "-preset", "veryfast",
                           "-bf", "0", "-g", "60", "-b:v", "20000000", "-pix_fmt", "yuv420p",
                           outputPath("theirs", round).string()},
                          timing);
  };
  for (auto _ : state) {
    if (!crl::platform::testing::RunAlternatingRounds(kRounds, ours, theirs, timings)) {
      state.SkipWithError("an export failed");
      return;
    }
  }
  const std::vector<double>& oursWall = timings.oursWall;
  const std::vector<double>& oursCpu = timings.oursCpu;
  const std::vector<double>& theirsWall = timings.theirsWall;
  const std::vector<double>& theirsCpu = timings.theirsCpu;
  state.counters["export_wall_s"] = Median(oursWall);
  state.counters["export_cpu_s"] = Median(oursCpu);
  state.counters["ffmpeg_wall_s"] = Median(theirsWall);
  state.counters["ffmpeg_cpu_s"] = Median(theirsCpu);
  state.counters["speed_vs_ffmpeg"] = Median(theirsWall) / Median(oursWall);
  state.counters["frames"] = seconds * 30;
  state.counters["export_await_ms"] = Median(awaitMs);
  state.counters["export_encode_ms"] = Median(encodeMs);
  state.counters["export_convert_ms"] = Median(convertMs);
  state.counters["export_render_ms"] = Median(renderMs);
  state.counters["export_composed_frames"] = Median(composed);
}

BENCHMARK(ExportJobAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
