// The video converter's CPU video processor on full-HD and UHD pictures, and one whole conversion
// (processing, upload to a pooled surface and the wait for the device) of a full-HD picture.
// Rows run on the process's parallel-for pool; pass --threads=N to choose its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "media/analyses/converter/decoder_surface.h"
#include "media/analyses/converter/gpu_video_converter.h"
#include "media/analyses/converter/video_processor.h"
#include "platform/threads/parallel_for_pool.h"

namespace {

using rhv::media::PresentFormat;
using rhv::media::VideoProcessor;
using rhv::media::YuvMatrix;
using rhv::media::YuvPlanes;

struct ConverterBenchPicture {
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  YuvPlanes planes;
};

ConverterBenchPicture MakeConverterBenchPicture(std::int32_t width, std::int32_t height,
                                                bool tenBit) {
  ConverterBenchPicture p;
  const std::size_t sample = tenBit ? 2 : 1;
  p.luma.resize(static_cast<std::size_t>(width) * height * sample);
  p.chroma.resize(static_cast<std::size_t>(width) * ((height + 1) / 2) * sample);
  for (std::size_t i = 0; i < p.luma.size(); ++i) p.luma[i] = static_cast<std::uint8_t>(i * 13);
  for (std::size_t i = 0; i < p.chroma.size(); ++i) p.chroma[i] = static_cast<std::uint8_t>(i * 7);
  p.planes = {p.luma.data(), static_cast<std::size_t>(width) * sample, p.chroma.data(),
              static_cast<std::size_t>(width) * sample, width, height, tenBit};
  return p;
}

void ProcessorBench(benchmark::State& state, std::int32_t width, std::int32_t height,
                    std::int32_t outWidth, std::int32_t outHeight, bool tenBit) {
  const ConverterBenchPicture picture = MakeConverterBenchPicture(width, height, tenBit);
  const VideoProcessor processor(width, height, outWidth, outHeight);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * outHeight * 4);
  for (auto _ : state) {
    processor.Run(picture.planes, YuvMatrix::Bt709, false,
                  tenBit ? PresentFormat::Rgb10a2 : PresentFormat::Bgra8, out.data(),
                  static_cast<std::size_t>(outWidth) * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(width) * height);
}

void BM_Nv12ToBgra1080p(benchmark::State& state) {
  ProcessorBench(state, 1920, 1080, 1920, 1080, false);
}
void BM_P010ToRgb10a2Uhd(benchmark::State& state) {
  ProcessorBench(state, 3840, 2160, 3840, 2160, true);
}
void BM_Nv12UhdDownTo1080p(benchmark::State& state) {
  ProcessorBench(state, 3840, 2160, 1920, 1080, false);
}

void BM_ConvertNv12Frame1080p(benchmark::State& state) {
  const auto device = crl::ui::GraphicsDevice::Create(true, true, 0);
  rhv::media::GpuVideoConverter converter;
  converter.SetGraphicsDevice(device);
  const ConverterBenchPicture picture = MakeConverterBenchPicture(1920, 1080, false);
  auto surface = rhv::media::CreateDecoderSurface(*device->Device(), 1920, 1080, 1, false);
  std::vector<std::uint8_t> rows(picture.luma);
  rows.insert(rows.end(), picture.chroma.begin(), picture.chroma.end());
  device->Lock();
  device->Context()->UpdateSubresource(surface, 0, rows.data(), 1920, 0);
  device->Unlock();
  rhv::media::VideoFrame frame;
  frame.width = 1920;
  frame.height = 1080;
  frame.onGpu = true;
  frame.layout = rhv::media::kLayoutDecoderSurface;
  frame.texture = surface;
  frame.color.bitDepth = 8;
  for (auto _ : state) {
    const auto out = converter.Convert(frame, true);
    if (!out) state.SkipWithError(converter.LastError().c_str());
  }
}

BENCHMARK(BM_Nv12ToBgra1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_P010ToRgb10a2Uhd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nv12UhdDownTo1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertNv12Frame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      crl::platform::MakeProcessParallelForPool(
          static_cast<unsigned>(std::max(1, std::atoi(argv[i] + 10))));
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
