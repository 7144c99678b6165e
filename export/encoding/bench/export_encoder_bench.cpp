// 1080p30 BGRA frames into H.264 MP4 with libx264: through the export encoder (staging copy,
// libswscale, libx264 at the fastest speed's preset) against the ffmpeg program encoding the
// same bytes from a pipe with the same preset, B-frames, GOP, bit rate and automatic threads.
// The two sides run in alternating rounds; the medians of wall and CPU seconds are reported as
// counters (CPU: this process's own for the encoder, the child's for the program).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/encoding/export_encoder.h"
#include "gpu/device/graphics_device.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/testing/bench_timing.h"

extern char** environ;

namespace {

using crl::platform::testing::Median;
using crl::platform::testing::CpuSeconds;
using Timing = crl::platform::testing::WallAndCpu;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 120;
constexpr int kDistinct = 8;  // frames cycle through this many pictures
constexpr int kRounds = 5;

std::vector<std::vector<std::uint8_t>> Pictures() {
  std::vector<std::vector<std::uint8_t>> pictures(kDistinct);
  for (int i = 0; i < kDistinct; ++i) {
    auto& bytes = pictures[static_cast<std::size_t>(i)];
    bytes.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * kWidth * 4;
      for (int x = 0; x < kWidth; ++x) {
        row[x * 4] = static_cast<std::uint8_t>(x + i * 4);
        row[x * 4 + 1] = static_cast<std::uint8_t>(y + i * 2);
        row[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) + i);
        row[x * 4 + 3] = 255;
      }
    }
  }
  return pictures;
}


bool RunEncoder(const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                const std::vector<std::shared_ptr<crl::ui::GraphicsTexture>>& textures,
                const std::filesystem::path& path, Timing* timing) {
  rhv::media::ExportEncoderConfig config;
  config.outputPath = crl::platform::WidenText(path.string());
  config.width = kWidth;
  config.height = kHeight;
  config.frameRateNumerator = 30;
  config.audioEnabled = false;
  auto encoder = rhv::media::ExportEncoder::Create();
  const double cpu = CpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  bool ok = encoder->Open(config, device);
  for (int n = 0; ok && n < kFrames; ++n) {
    ok = encoder->SubmitFrame(textures[static_cast<std::size_t>(n % kDistinct)]->texture, n);
  }
  ok = ok && encoder->Finish();
  encoder->Close();
  timing->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing->cpu = CpuSeconds(RUSAGE_SELF) - cpu;
  return ok;
}

bool RunProgram(const std::vector<std::vector<std::uint8_t>>& pictures,
                const std::filesystem::path& path, Timing* timing) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
      "1920x1080", "-r", "30", "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast", "-bf",
      "0", "-g", "60", "-b:v", "20000000", "-pix_fmt", "yuv420p", "-sws_flags", "bicubic",
      "-f", "mp4", path.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    return false;
  }
  for (int n = 0; n < kFrames; ++n) {
    const auto& bytes = pictures[static_cast<std::size_t>(n % kDistinct)];
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t w = ::write(fds[1], bytes.data() + written, bytes.size() - written);
      if (w <= 0) break;
      written += static_cast<std::size_t>(w);
    }
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  timing->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timing->cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ExportEncoderAgainstFfmpeg(benchmark::State& state) {
  auto device = crl::ui::GraphicsDevice::Create(true, true, 0);
  if (!device) {
    state.SkipWithError("no graphics device");
    return;
  }
  const auto pictures = Pictures();
  std::vector<std::shared_ptr<crl::ui::GraphicsTexture>> textures;
  for (const auto& bytes : pictures) {
    textures.push_back(device->UploadBgraTexture(bytes.data(), kWidth, kHeight));
  }
  crl::platform::testing::TempFolder folder("rhv-export-encoder-bench");
  auto outputPath = [&folder](const char* side, int round) {
    return folder.path() / (side + std::to_string(round) + ".mp4");
  };
  crl::platform::testing::SideBySide timings;
  for (auto _ : state) {
    const bool ok = crl::platform::testing::RunAlternatingRounds(
        kRounds,
        [&](int round, Timing* timing) {
          return RunEncoder(device, textures, outputPath("ours", round), timing);
        },
        [&](int round, Timing* timing) {
          return RunProgram(pictures, outputPath("theirs", round), timing);
        },
        timings);
    if (!ok) {
      state.SkipWithError("an encode failed");
      return;
    }
  }
  const std::vector<double>& oursWall = timings.oursWall;
  const std::vector<double>& oursCpu = timings.oursCpu;
  const std::vector<double>& theirsWall = timings.theirsWall;
  const std::vector<double>& theirsCpu = timings.theirsCpu;
  state.counters["encoder_wall_s"] = Median(oursWall);
  state.counters["encoder_cpu_s"] = Median(oursCpu);
  state.counters["ffmpeg_wall_s"] = Median(theirsWall);
  state.counters["ffmpeg_cpu_s"] = Median(theirsCpu);
  state.counters["speed_vs_ffmpeg"] = Median(theirsWall) / Median(oursWall);
  state.SetItemsProcessed(state.iterations() * kRounds * kFrames);
}

BENCHMARK(ExportEncoderAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
