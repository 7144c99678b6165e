// 1080p composition on the software device, with the same thread count on every side, measured
// in interleaved rounds (medians, wall and CPU time per frame):
//   - two layers (a video and a title over it; the title either a caption band over
//     transparency or translucent everywhere) beside the ffmpeg program's overlay filter on the
//     same two pictures. ffmpeg's own cost of reading and writing frames is taken out: its
//     overlay alone is the overlay run minus the same run passing the frames through;
//   - a typical frame: a 720p video layer scaled to 1080p, a title layer, an output LUT over
//     the picture, and the 8-bit result read back into one reused buffer.
// --threads=N sets the participants of the process's parallel-for pool (and ffmpeg's -threads,
// -filter_threads and -filter_complex_threads); --rounds=N the rounds; --ffmpeg=0 leaves the
// ffmpeg runs out. Pin the program with
// taskset to as many processors as threads. The Google Benchmark timings follow (alone with
// --rounds=0).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "platform/colors/cube_lut.h"
#include "platform/testing/program_flags.h"
#include "platform/threads/parallel_for_pool.h"
#include "platform/testing/bench_timing.h"

extern char** environ;

namespace {

using crl::platform::testing::Median;

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr int kFrames = 60;

enum class Title { Band, Translucent };

std::vector<std::uint8_t> VideoBytes(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
      p[3] = 255;
    }
  }
  return bytes;
}

// Premultiplied: a band of opaque-ish text boxes over transparency, or a tint over everything.
std::vector<std::uint8_t> TitleBytes(Title title) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      if (title == Title::Band) {
        const bool inside = y > kHeight * 3 / 4 && y < kHeight * 7 / 8 && (x / 40) % 3 != 0;
        const std::uint8_t a = inside ? 220 : 0;
        p[0] = p[1] = p[2] = a;
        p[3] = a;
      } else {
        const auto a = static_cast<std::uint8_t>(64 + (x * 7 + y * 3) % 128);
        p[0] = static_cast<std::uint8_t>(a / 3);
        p[1] = static_cast<std::uint8_t>(a / 2);
        p[2] = a;
        p[3] = a;
      }
    }
  }
  return bytes;
}

struct Scene {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, true, 0);
  rhv::gfx::VideoCompositor compositor;
  std::shared_ptr<crl::ui::GraphicsTexture> video;
  std::shared_ptr<crl::ui::GraphicsTexture> title;
  rhv::gfx::CompositeRequest request;
  std::vector<std::uint8_t> readBack;

  Scene(std::int32_t videoWidth, std::int32_t videoHeight, Title titleKind, bool lut) {
    compositor.SetGraphicsDevice(device);
    const auto videoBytes = VideoBytes(videoWidth, videoHeight);
    const auto titleBytes = TitleBytes(titleKind);
    video = device->UploadBgraTexture(videoBytes.data(), videoWidth, videoHeight);
    title = device->UploadBgraTexture(titleBytes.data(), kWidth, kHeight);
    request.width = kWidth;
    request.height = kHeight;
    request.layers.push_back(Layer(video, videoWidth, videoHeight));
    request.layers.back().scale = {static_cast<float>(kWidth) / static_cast<float>(videoWidth),
                                   static_cast<float>(kHeight) / static_cast<float>(videoHeight)};
    request.layers.push_back(Layer(title, kWidth, kHeight));
    if (lut) {
      auto table = std::make_shared<crl::color::CubeLut>();
      table->size = 33;
      for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
          for (int r = 0; r < 33; ++r)
            table->rows.push_back({r / 32.0f, g / 32.0f * 0.9f, b / 32.0f});
      request.outputLut = table;
      // The LUT grades the whole picture, as an output LUT does.
      request.outputEffectBoundary = request.layers.size();
    }
  }

  static rhv::gfx::CompositeLayer Layer(const std::shared_ptr<crl::ui::GraphicsTexture>& texture,
                                        std::int32_t width, std::int32_t height) {
    rhv::gfx::CompositeLayer layer;
    layer.source = rhv::gfx::LayerTexture(texture->texture.get(), texture);
    layer.sourceWidth = width;
    layer.sourceHeight = height;
    layer.premultiplied = true;
    return layer;
  }

  // Composes a frame; with `readBackBytes` its bytes are read back into the scene's buffer.
  bool Frame(bool readBackBytes) {
    const rhv::gfx::CompositeResult result = compositor.Compose(request, true);
    if (!result.ok) return false;
    if (!readBackBytes) return true;
    return device->ReadBackBgra(result.output.texture->shared_from_this(), result.width,
                                result.height, readBack);
  }

  // FNV-1a of the frame's bytes, so that runs of different builds can be compared.
  std::uint64_t Fingerprint() {
    Frame(true);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::uint8_t b : readBack) {
      hash ^= b;
      hash *= 0x100000001B3ull;
    }
    return hash;
  }
};

struct Cost {
  double wall = 0.0;  // seconds
  double cpu = 0.0;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Per frame, over kFrames frames.
Cost OurFrames(Scene& scene, bool readBack) {
  const double cpu = ProcessCpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < kFrames; ++i)
    scene.Frame(readBack);
  return {std::chrono::duration<double>(Clock::now() - start).count() / kFrames,
          (ProcessCpuSeconds() - cpu) / kFrames};
}

unsigned gThreads = 0;
bool gFfmpeg = true;

// One ffmpeg run over kFrames frames of the two pictures, per frame; zero when it failed.
Cost FfmpegFrames(const std::string& video, const std::string& title, bool overlay) {
  const std::string threads = std::to_string(gThreads);
  const std::string loops = std::to_string(kFrames - 1);
  std::vector<std::string> arguments = {"ffmpeg", "-v",
                                        "error",  "-threads",
                                        threads,  "-filter_threads",
                                        threads,  "-filter_complex_threads",
                                        threads};
  for (const std::string* input : {&video, &title}) {
    for (const char* a : {"-stream_loop", loops.c_str(), "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                          "1920x1080", "-i", input->c_str()})
      arguments.emplace_back(a);
  }
  // Both runs read and decode both inputs and write every frame; only the overlay differs.
  const char* graph = overlay ? "[0][1]overlay=format=rgb" : "[1]nullsink;[0]null";
  for (const char* a :
       {"-filter_complex", graph, "-f", "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"})
    arguments.emplace_back(a);
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {wall / kFrames, (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / kFrames};
}

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  void Add(const Cost& cost) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
  }
  Cost Medians() const { return {Median(wall), Median(cpu)}; }
};

void PrintCost(const char* name, const Cost& cost) {
  std::printf("  %-44s %8.2f ms wall %8.2f ms CPU  (%.1f fps)\n", name, cost.wall * 1e3,
              cost.cpu * 1e3, cost.wall > 0 ? 1.0 / cost.wall : 0.0);
}

void SideBySide(int rounds) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("rhv-compose-bench-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  };
  const std::string video = write("video.raw", VideoBytes(kWidth, kHeight));
  const std::string titles[] = {write("band.raw", TitleBytes(Title::Band)),
                                write("translucent.raw", TitleBytes(Title::Translucent))};
  Scene band(kWidth, kHeight, Title::Band, false);
  Scene translucent(kWidth, kHeight, Title::Translucent, false);
  Scene typical(1280, 720, Title::Band, true);
  Scene* const twoLayers[] = {&band, &translucent};
  std::printf("frame fingerprints: band %016llx, translucent %016llx, typical %016llx\n",
              static_cast<unsigned long long>(band.Fingerprint()),
              static_cast<unsigned long long>(translucent.Fingerprint()),
              static_cast<unsigned long long>(typical.Fingerprint()));
  Series ours[2];
  Series overlay[2];
  Series through[2];
  Series typicalFrames;
  for (int round = 0; round < rounds; ++round) {
    for (int t = 0; t < 2; ++t) {
      ours[t].Add(OurFrames(*twoLayers[t], false));
      if (!gFfmpeg) continue;
      overlay[t].Add(FfmpegFrames(video, titles[t], true));
      through[t].Add(FfmpegFrames(video, titles[t], false));
    }
    typicalFrames.Add(OurFrames(typical, true));
  }
  std::filesystem::remove_all(folder);
  std::printf("1080p, %u threads, medians of %d interleaved rounds of %d frames:\n", gThreads,
              rounds, kFrames);
  const char* names[] = {"caption band", "translucent title"};
  for (int t = 0; t < 2; ++t) {
    const Cost mine = ours[t].Medians();
    const Cost theirs = overlay[t].Medians();
    const Cost passing = through[t].Medians();
    const Cost alone{theirs.wall - passing.wall, theirs.cpu - passing.cpu};
    std::printf(" two layers, %s:\n", names[t]);
    PrintCost("ours", mine);
    if (!gFfmpeg) continue;
    PrintCost("ffmpeg overlay run", theirs);
    PrintCost("ffmpeg pass-through run", passing);
    PrintCost("ffmpeg overlay alone (difference)", alone);
    std::printf("  ours against the overlay alone: %.2fx (wall), %.2fx (CPU)\n",
                mine.wall > 0 ? alone.wall / mine.wall : 0.0,
                mine.cpu > 0 ? alone.cpu / mine.cpu : 0.0);
  }
  std::printf(" typical frame (720p video scaled up, title, 33-point LUT, 8-bit read-back):\n");
  PrintCost("ours", typicalFrames.Medians());
}

void BM_TwoLayers1080p(benchmark::State& state) {
  Scene scene(kWidth, kHeight, state.range(0) == 0 ? Title::Band : Title::Translucent, false);
  scene.Frame(false);  // the surfaces are made on the first frame
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.Frame(false));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoLayers1080p)
    ->ArgName("translucent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_TypicalFrame1080p(benchmark::State& state) {
  Scene scene(1280, 720, Title::Band, true);
  scene.Frame(true);
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.Frame(true));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypicalFrame1080p)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int threads = crl::platform::testing::TakeIntFlag(argc, argv, "--threads", 0);
  const int rounds = crl::platform::testing::TakeIntFlag(argc, argv, "--rounds", 5);
  gFfmpeg = crl::platform::testing::TakeIntFlag(argc, argv, "--ffmpeg", 1) != 0;
  if (threads > 0) crl::platform::MakeProcessParallelForPool(static_cast<unsigned>(threads));
  gThreads = crl::platform::ProcessParallelForPool().Participants();
  if (rounds > 0) SideBySide(rounds);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
