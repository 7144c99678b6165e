// A 1080p premultiplied "over" pass of the software device (an 8-bit layer laid texel for texel
// on an 8-bit target) beside memcpy of the same bytes, both split into the same bands of rows on
// the process's parallel-for pool, so that the same threads do each (--threads=N sets the pool's
// participants; pin the program with taskset).
// Prints the medians of interleaved rounds and their ratio, then runs the Google Benchmark timing
// of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gpu/software/pipeline.h"
#include "gpu/software/resource.h"
#include "gpu/software/texel_copy.h"
#include "platform/threads/parallel_for_pool.h"
#include "platform/testing/bench_timing.h"

namespace {

using crl::platform::testing::Median;

namespace soft = crl::gpu::soft;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

std::shared_ptr<soft::Resource> Picture(std::uint8_t alpha) {
  soft::TextureDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.format = soft::Format::B8G8R8A8Unorm;
  desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
  auto texture = soft::Resource::MakeTexture(desc);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(texture->RowPointer(0, y));
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const auto a = static_cast<std::uint8_t>((x * alpha) / kWidth);
      row[x * 4 + 0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(a, y & 0xFF));
      row[x * 4 + 1] = static_cast<std::uint8_t>(a / 2);
      row[x * 4 + 2] = a;
      row[x * 4 + 3] = a;
    }
  }
  return texture;
}

struct OverPass {
  std::shared_ptr<soft::Resource> layer = Picture(255);
  std::shared_ptr<soft::Resource> target = Picture(255);
  soft::Pass pass;

  OverPass() {
    pass.vertexShader =
        std::make_shared<soft::VertexShader>(soft::VertexShader{&soft::FullScreenTriangleKernel()});
    pass.pixelShader =
        std::make_shared<soft::PixelShader>(soft::PixelShader{&soft::TexelCopyKernel()});
    auto view = std::make_shared<soft::ShaderResourceView>();
    view->resource = layer;
    view->format = layer->Desc().format;
    pass.pixelStage.textures[0] = view;
    pass.target = std::make_shared<soft::RenderTargetView>();
    pass.target->resource = target;
    pass.target->format = target->Desc().format;
    pass.viewport = {0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight), 0, 1};
    pass.blend = soft::PremultipliedOverBlend();
    pass.vertexCount = 3;
  }
  void Run() { soft::ExecutePass(pass); }
};

struct Copy {
  std::vector<std::byte> from = std::vector<std::byte>(kBytes, std::byte{7});
  std::vector<std::byte> to = std::vector<std::byte>(kBytes);
  // Rows handed out as the passes hand them out.
  void Run() {
    constexpr std::size_t kRowBytes = std::size_t{kWidth} * 4;
    crl::platform::ProcessParallelForPool().ParallelFor(
        kHeight, 4, [&](std::uint32_t begin, std::uint32_t end) {
          std::memcpy(to.data() + begin * kRowBytes, from.data() + begin * kRowBytes,
                      (end - begin) * kRowBytes);
        });
    benchmark::DoNotOptimize(to.data());
  }
};

void BM_OverPass1080p(benchmark::State& state) {
  OverPass over;
  for (auto _ : state)
    over.Run();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_OverPass1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy1080p(benchmark::State& state) {
  Copy copy;
  for (auto _ : state)
    copy.Run();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes --threads=N out of argv, leaving Google Benchmark's flags.
int TakeThreads(int& argc, char** argv) {
  int threads = 0;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threads = std::atoi(argv[i] + 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return threads;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = TakeThreads(argc, argv);
  if (threads > 0) crl::platform::MakeProcessParallelForPool(static_cast<unsigned>(threads));
  OverPass over;
  Copy copy;
  over.Run();
  copy.Run();
  std::vector<double> overSeconds;
  std::vector<double> copySeconds;
  for (int round = 0; round < 31; ++round) {
    overSeconds.push_back(Seconds([&] { over.Run(); }));
    copySeconds.push_back(Seconds([&] { copy.Run(); }));
  }
  const double gib = static_cast<double>(kBytes) / (1 << 30);
  const double overMedian = Median(overSeconds);
  const double copyMedian = Median(copySeconds);
  std::printf(
      "1080p over pass, %u threads: %.2f GiB/s; memcpy: %.2f GiB/s; ratio %.2fx memcpy (medians "
      "of 31 interleaved rounds)\n",
      crl::platform::ProcessParallelForPool().Participants(), gib / overMedian, gib / copyMedian,
      copyMedian / overMedian);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
