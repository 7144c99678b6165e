// The loudness of a 10-minute stereo file, by the meter and by `ffmpeg -af ebur128` on the same
// file, in one run so that the two times can be compared.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "audio/loudness/loudness_meter.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr size_t kFrames = static_cast<size_t>(kRate) * 600;
constexpr size_t kHeader = 44;

struct Fixture {
  crl::platform::testing::TempFolder folder{"crl-loudness-bench"};
  std::filesystem::path path = folder / "ten-minutes.wav";

  Fixture() {
    std::vector<float> samples(kFrames * kChannels);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (size_t f = 0; f < kFrames; ++f) {
      const float tone = 0.2f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * f / kRate));
      samples[2 * f] = tone + noise(random);
      samples[2 * f + 1] = tone + noise(random);
    }
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 4);
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(kChannels);
    u32(kRate);
    u32(kRate * kChannels * 4);
    u16(kChannels * 4);
    u16(32);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
  }
};

Fixture& File() {
  static Fixture fixture;
  return fixture;
}

void BM_LoudnessMeterOnFile(benchmark::State& state) {
  const std::filesystem::path path = File().path;
  std::vector<float> block(4096 * kChannels);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(kHeader);
    rhv::media::LoudnessMeter meter(kRate, kChannels);
    while (in.read(reinterpret_cast<char*>(block.data()), block.size() * 4) || in.gcount() > 0) {
      meter.AddFrames(block.data(), static_cast<uint64_t>(in.gcount()) / (4 * kChannels));
    }
    rhv::media::ClipLoudnessMeasurement m;
    meter.Finish(m);
    benchmark::DoNotOptimize(m.integratedLufs);
  }
}
BENCHMARK(BM_LoudnessMeterOnFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegEbur128OnFile(benchmark::State& state) {
  const std::string path = File().path.string();
  for (auto _ : state) {
    const auto run =
        crl::platform::testing::RunTool({"ffmpeg", "-nostats", "-hide_banner", "-threads", "1",
                                         "-i", path, "-af", "ebur128", "-f", "null", "-"});
    if (run.exit_code != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_FfmpegEbur128OnFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
