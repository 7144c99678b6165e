// Playing a 1080p H.264 clip through a program frame queue with a 33-point .cube LUT as the output
// treatment, each frame read back as BGRA, beside the ffmpeg program doing the same:
//   ffmpeg -threads N -i clip -filter_threads N -vf lut3d=file -f rawvideo -pix_fmt bgra -
// (its output thrown away). Both sides decode the same file with the same thread count, measured
// in interleaved rounds; the medians of frames per second are printed, ffmpeg's including its
// start-up. Ours runs the queue the way export does: one plan posted at a time (RequestPlan),
// its result waited for and read back into one reused buffer, on a background queue.
// --threads=N sets the participants of the process's parallel-for pool and ffmpeg's threads (0:
// the pool's default); pin the program with taskset to as many processors so that both decoders
// see the same count. --rounds=N the rounds (0 leaves the side-by-side out), --frames=N the
// clip's length. The Google Benchmark timing of ours follows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/luts/cube_lut_file.h"
#include "engine/queue/program_frame_queue.h"
#include "engine/render/program_plan_renderer.h"
#include "gpu/device/graphics_device.h"
#include "platform/testing/program_flags.h"
#include "platform/testing/temp_folder.h"
#include "platform/threads/parallel_for_pool.h"
#include "platform/testing/bench_timing.h"

extern char** environ;

namespace {

using crl::platform::testing::CpuSeconds;
using crl::platform::testing::Median;

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kTicksPerSecond = 254016000000;
constexpr std::int64_t kFrameTicks = kTicksPerSecond / 25;

int gThreads = 0;
int gFrames = 100;

// Runs a program with its output and errors thrown away; true when it exits with 0.
bool Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The clip and the table, made once in a temporary folder.
struct Material {
  crl::platform::testing::TempFolder folder{"rhv-program-queue-bench"};
  std::filesystem::path clip = folder.path() / "clip_1080p.mp4";
  std::filesystem::path cube = folder.path() / "look_33.cube";
  bool ok = false;

  Material() {
    const std::string length = std::to_string(gFrames / 25.0);
    ok = Run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
              "testsrc2=size=1920x1080:rate=25:duration=" + length, "-c:v", "libx264", "-preset",
              "veryfast", "-pix_fmt", "yuv420p", "-g", "50", clip.string()});
    std::ofstream out(cube);
    out << "TITLE \"bench look\"\nLUT_3D_SIZE 33\n";
    for (int b = 0; b < 33; ++b) {
      for (int g = 0; g < 33; ++g) {
        for (int r = 0; r < 33; ++r) {
          const double x = r / 32.0, y = g / 32.0, z = b / 32.0;
          out << std::pow(x, 0.8) << ' ' << (0.9 * y + 0.1 * x) << ' ' << (1.0 - 0.6 * z) * z + 0.2 * z
              << '\n';
        }
      }
    }
    ok = ok && out.good();
  }
};

Material& TheMaterial() {
  static Material material;
  return material;
}

// A background queue drawing the clip with the LUT over it.
class Player {
 public:
  Player() : device_(crl::ui::GraphicsDevice::Create(true, true, 0)) {
    rhv::engine::ProgramFrameQueue::Setup setup;
    setup.renderer = &rhv::engine::ProgramPlanRenderer::Make;
    queue_ = std::make_unique<rhv::engine::ProgramFrameQueue>(std::move(setup));
    queue_->SetGraphicsDevice(device_, nullptr, 1);
    auto lut = std::make_shared<crl::color::CubeLut>();
    std::string error;
    if (!crl::color::LoadCubeLutFile(TheMaterial().cube.u16string(), lut.get(), &error)) {
      std::fprintf(stderr, "the table did not load: %s\n", error.c_str());
    }
    plan_.canvasWidth = plan_.outputWidth = 1920;
    plan_.canvasHeight = plan_.outputHeight = 1080;
    plan_.frameRate = {25, 1};
    plan_.compositionClass = rhv::engine::CompositionClass::General;
    plan_.outputLut = lut;
    rhv::engine::ProgramLayer layer;
    layer.media.id = 1;
    layer.media.path = TheMaterial().clip.u16string();
    layer.media.width = 1920;
    layer.media.height = 1080;
    layer.media.frameRate = {25, 1};
    layer.media.videoStreams = 1;
    layer.media.duration = layer.media.videoDuration = gFrames * kFrameTicks;
    layer.clip.id = 2;
    layer.clip.sourceId = 1;
    layer.clip.sourceOut = gFrames * kFrameTicks;
    layer.clip.timelineDuration = gFrames * kFrameTicks;
    layer.clip.motion.Reset(1920, 1080);
    plan_.layers.push_back(layer);
    plan_.outputStageLayerIndex = 1;
  }
  ~Player() { queue_->Shutdown(); }

  // Frames read back.
  int PlayAll() {
    int read = 0;
    for (int i = 0; i < gFrames; ++i) read += Frame(i) ? 1 : 0;
    return read;
  }

  bool Frame(int index) {
    rhv::engine::ProgramFramePlan plan = plan_;
    plan.time = plan.layers[0].sourceTime = index * kFrameTicks;
    const std::uint64_t serial = queue_->RequestPlan(std::move(plan), false);
    const auto result = queue_->WaitForResult(serial, nullptr);
    if (!result || !result->picture || !result->picture->texture) return false;
    const rhv::media::VideoFrame& frame = *result->picture;
    decodeUs += result->decodeUs + result->openUs;
    convertUs += result->convertUs;
    compositeUs += result->compositeUs;
    const Clock::time_point start = Clock::now();
    const bool read =
        device_->ReadBackBgra(std::static_pointer_cast<crl::gpu::soft::Resource>(frame.texture),
                              frame.width, frame.height, pixels_) &&
        pixels_.size() == 1920u * 1080u * 4u;
    readBackUs += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    return read;
  }

  // Where the time of the frames so far went, microseconds.
  std::uint64_t decodeUs = 0;
  std::uint64_t convertUs = 0;
  std::uint64_t compositeUs = 0;
  std::uint64_t readBackUs = 0;

 private:
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::unique_ptr<rhv::engine::ProgramFrameQueue> queue_;
  rhv::engine::ProgramFramePlan plan_;
  std::vector<std::uint8_t> pixels_;
};

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void SideBySide(int rounds) {
  Material& m = TheMaterial();
  if (!m.ok) {
    std::printf("the clip or the table could not be made\n");
    return;
  }
  const std::string threads = std::to_string(gThreads);
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> oursCpu;
  std::vector<double> theirsCpu;
  for (int round = 0; round < rounds; ++round) {
    {
      Player player;  // a fresh queue: the decoder is opened within the run
      const double cpu = CpuSeconds(RUSAGE_SELF);
      const long faults = MinorFaults();
      const Clock::time_point start = Clock::now();
      const int read = player.PlayAll();
      const double s = Seconds(start);
      oursCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
      if (read != gFrames) std::printf("  ours read back %d of %d frames\n", read, gFrames);
      std::printf("  round %d, ours per frame: decode %.1f ms, convert %.1f ms, compose %.1f ms, "
                  "read back %.1f ms; %.1f fps, %.2f CPU s, %ld page faults a frame\n",
                  round, player.decodeUs / 1000.0 / gFrames, player.convertUs / 1000.0 / gFrames,
                  player.compositeUs / 1000.0 / gFrames, player.readBackUs / 1000.0 / gFrames,
                  read / s, oursCpu.back(), (MinorFaults() - faults) / gFrames);
      ours.push_back(read / s);
    }
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    const Clock::time_point start = Clock::now();
    const bool ran = Run({"ffmpeg", "-nostdin", "-threads", threads, "-i", m.clip.string(),
                          "-filter_threads", threads, "-vf", "lut3d=" + m.cube.string(), "-f",
                          "rawvideo", "-pix_fmt", "bgra", "-"});
    const double s = Seconds(start);
    theirsCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    if (!ran) std::printf("  ffmpeg failed\n");
    theirs.push_back(gFrames / s);
  }
  const double a = Median(ours);
  const double b = Median(theirs);
  std::printf("1080p H.264, %d frames, 33-point LUT, BGRA read-back, %d threads, %d rounds\n",
              gFrames, gThreads, rounds);
  std::printf("  program queue: %.1f fps (median), %.2f CPU s a run (median)\n", a,
              Median(oursCpu));
  std::printf("  ffmpeg lut3d:  %.1f fps (median), %.2f CPU s a run (median)\n", b,
              Median(theirsCpu));
  std::printf("  ours against ffmpeg: %.2fx\n", b > 0 ? a / b : 0.0);
}

void BM_PlayThroughQueue1080p(benchmark::State& state) {
  if (!TheMaterial().ok) {
    state.SkipWithError("the clip or the table could not be made");
    return;
  }
  Player player;
  player.Frame(0);
  int index = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(player.Frame(index));
    index = (index + 1) % gFrames;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayThroughQueue1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int threads = crl::platform::testing::TakeIntFlag(argc, argv, "--threads", 0);
  const int rounds = crl::platform::testing::TakeIntFlag(argc, argv, "--rounds", 3);
  gFrames = std::max(2, crl::platform::testing::TakeIntFlag(argc, argv, "--frames", 100));
  if (threads > 0) crl::platform::MakeProcessParallelForPool(static_cast<unsigned>(threads));
  gThreads = static_cast<int>(crl::platform::ProcessParallelForPool().Participants());
  if (rounds > 0) SideBySide(rounds);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
