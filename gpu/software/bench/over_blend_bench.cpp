// A 1080p premultiplied "over" pass of the software device beside memcpy of the same bytes,
// on the same machine in one run. Prints both bandwidths and their ratio, then runs the Google
// Benchmark timing of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gpu/software/pipeline.h"
#include "gpu/software/pixel_rows.h"
#include "gpu/software/resource.h"

namespace {

namespace soft = crl::gpu::soft;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

// Texel for texel: the source layer as the pass draws it.
void CopyTexels(const soft::StageBindings& bindings, const soft::Span& span, soft::Float4* out) {
  const soft::ShaderResourceView& source = *bindings.Texture(0);
  const soft::Resource& texture = *source.resource;
  soft::LoadRow(source.format,
                texture.RowPointer(0, static_cast<std::uint32_t>(span.y)) +
                    static_cast<std::size_t>(span.x0) * 4,
                static_cast<std::uint32_t>(span.x1 - span.x0), out);
}
const soft::PixelKernel kCopy{"bench copy texels", CopyTexels};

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
    pass.pixelShader = std::make_shared<soft::PixelShader>(soft::PixelShader{&kCopy});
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
  void Run() {
    std::memcpy(to.data(), from.data(), kBytes);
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

double BestSeconds(const std::function<void()>& run, int repeats) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  OverPass over;
  Copy copy;
  const double overSeconds = BestSeconds([&] { over.Run(); }, 20);
  const double copySeconds = BestSeconds([&] { copy.Run(); }, 20);
  const double gib = static_cast<double>(kBytes) / (1 << 30);
  std::printf("1080p over pass: %.2f GiB/s; memcpy: %.2f GiB/s; ratio %.2fx memcpy\n",
              gib / overSeconds, gib / copySeconds, copySeconds / overSeconds);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
