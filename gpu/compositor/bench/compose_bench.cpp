// Frames per second of 1080p composition on the software device, in one run and with the same
// thread count on both sides:
//   - a layer composite (the bottom layer through the sampling pass, a title with alpha over
//     it) beside the ffmpeg program's overlay filter on the same two pictures;
//   - a typical frame: a 720p video layer scaled to 1080p, a title layer, an output LUT, and
//     the 8-bit result read back as it is presented.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "platform/threads/parallel_for_pool.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr int kFrames = 50;

std::vector<std::uint8_t> Bytes(std::int32_t width, std::int32_t height, bool title) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      if (title) {
        // A band of opaque-ish text boxes over transparency, premultiplied.
        const bool inside = y > height * 3 / 4 && y < height * 7 / 8 && (x / 40) % 3 != 0;
        const std::uint8_t a = inside ? 220 : 0;
        p[0] = p[1] = p[2] = a;
        p[3] = a;
      } else {
        p[0] = static_cast<std::uint8_t>(x * 255 / width);
        p[1] = static_cast<std::uint8_t>(y * 255 / height);
        p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
        p[3] = 255;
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

  Scene(std::int32_t videoWidth, std::int32_t videoHeight, bool lut) {
    compositor.SetGraphicsDevice(device);
    const auto videoBytes = Bytes(videoWidth, videoHeight, false);
    const auto titleBytes = Bytes(kWidth, kHeight, true);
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

  bool Frame(bool readBack) {
    const rhv::gfx::CompositeResult result = compositor.Compose(request, true);
    if (!result.ok) return false;
    if (!readBack) return true;
    std::vector<std::uint8_t> bytes;
    return device->ReadBackBgra(result.output.texture->shared_from_this(), result.width,
                                result.height, bytes);
  }
};

double Seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

unsigned Threads() {
  return crl::platform::ProcessPoolParticipants(std::thread::hardware_concurrency());
}

bool RunFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = "ffmpeg";
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double FfmpegOverlayFps() {
  const auto folder = std::filesystem::temp_directory_path() / "rhv-compose-bench";
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  };
  const std::string video = write("video.raw", Bytes(kWidth, kHeight, false));
  const std::string title = write("title.raw", Bytes(kWidth, kHeight, true));
  const std::string threads = std::to_string(Threads());
  const std::string loops = std::to_string(kFrames - 1);
  const std::vector<std::string> arguments = {"-v",
                                              "error",
                                              "-threads",
                                              threads,
                                              "-filter_threads",
                                              threads,
                                              "-stream_loop",
                                              loops,
                                              "-f",
                                              "rawvideo",
                                              "-pix_fmt",
                                              "bgra",
                                              "-s",
                                              "1920x1080",
                                              "-i",
                                              video,
                                              "-stream_loop",
                                              loops,
                                              "-f",
                                              "rawvideo",
                                              "-pix_fmt",
                                              "bgra",
                                              "-s",
                                              "1920x1080",
                                              "-i",
                                              title,
                                              "-filter_complex",
                                              "[0][1]overlay=format=rgb",
                                              "-f",
                                              "rawvideo",
                                              "-pix_fmt",
                                              "bgra",
                                              "-y",
                                              "/dev/null"};
  bool ok = true;
  const double seconds = Seconds([&] { ok = RunFfmpeg(arguments); });
  std::filesystem::remove_all(folder);
  return ok ? kFrames / seconds : 0.0;
}

void BM_LayerComposite1080p(benchmark::State& state) {
  Scene scene(kWidth, kHeight, false);
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.Frame(false));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerComposite1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypicalFrame1080p(benchmark::State& state) {
  Scene scene(1280, 720, true);
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.Frame(true));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypicalFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  {
    Scene layers(kWidth, kHeight, false);
    layers.Frame(false);
    const double ours = kFrames / Seconds([&] {
                          for (int i = 0; i < kFrames; ++i)
                            layers.Frame(false);
                        });
    const double theirs = FfmpegOverlayFps();
    std::printf(
        "1080p layer composite, %u threads: ours %.1f fps, ffmpeg overlay %.1f fps, ratio "
        "%.2fx\n",
        Threads(), ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    Scene typical(1280, 720, true);
    typical.Frame(true);
    const double frame = kFrames / Seconds([&] {
                           for (int i = 0; i < kFrames; ++i)
                             typical.Frame(true);
                         });
    std::printf("typical 1080p frame (video, title, LUT, 8-bit read-back): %.1f fps\n", frame);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
