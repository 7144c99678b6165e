// Text measurement with a cold and a warm cache, one frame of a 1920 x 1080 panel layout of
// 2,000 elements (aim: under 8 ms on one core), and a monitor's 1920 x 1080 texture drawn into a
// 960 x 540 rect unchanged (no copy) and after a new write (copied again).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gpu/software/device.h"
#include "gpu/software/resource.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

std::vector<std::u16string> Labels(int count) {
  std::vector<std::u16string> labels;
  for (int i = 0; i < count; ++i) {
    const std::string s = "Clip " + std::to_string(i) + " - interview take";
    labels.emplace_back(s.begin(), s.end());
  }
  return labels;
}

void BM_MeasureTextCold(benchmark::State& state) {
  const auto labels = Labels(256);
  for (auto _ : state) {
    TextEngine engine;  // fresh caches every round
    for (const auto& label : labels) {
      benchmark::DoNotOptimize(engine.MeasureText(label, 13, false, 1e6f, 0, false, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_MeasureTextCold);

void BM_MeasureTextWarm(benchmark::State& state) {
  const auto labels = Labels(256);
  TextEngine engine;
  for (const auto& label : labels)
    engine.MeasureText(label, 13, false, 1e6f, 0, false, true);
  for (auto _ : state) {
    for (const auto& label : labels) {
      benchmark::DoNotOptimize(engine.MeasureText(label, 13, false, 1e6f, 0, false, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}
BENCHMARK(BM_MeasureTextWarm);

// Eight clipped panels of fifty rows, each row five elements (background, icon, name, detail,
// separator): 2,000 elements, the way a dock of lists paints.
void BM_PaintPanelLayout2000(benchmark::State& state) {
  CairoRenderer r;
  NativeSurface s;
  s.pixelWidth = 1920;
  s.pixelHeight = 1080;
  r.Initialize(s, false);
  // The argument is a paint suppression mask, to see what each kind of drawing costs.
  r.SetPaintSuppressionMask(static_cast<uint8_t>(state.range(0)));
  static constexpr char kIcon[] =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M2 2h12v12H2z"/></svg>)";
  const auto labels = Labels(400);
  const Style& style = CurrentStyle();
  int elements = 0;
  for (auto _ : state) {
    elements = 0;
    r.BeginFrame();
    r.Clear(style.background);
    for (int panel = 0; panel < 8; ++panel) {
      const Rect bounds{panel * 240.0f, 0, 236, 1080};
      r.FillRect(bounds, style.surface);
      r.PushClip(bounds);
      for (int row = 0; row < 50; ++row) {
        const size_t index = static_cast<size_t>(panel * 50 + row);
        const Rect rowRect{bounds.x + 4, 4 + row * 21.5f, 228, 21};
        if (row % 5 == 0) {
          r.FillRoundedRect(rowRect, 4, style.selectionFill);
        } else {
          r.FillRect(rowRect, style.chromeSurface);
        }
        r.DrawIcon(kIcon, {rowRect.x + 4, rowRect.y + 3, 15, 15}, style.textMuted);
        r.DrawText(labels[index], {rowRect.x + 24, rowRect.y, 140, 21}, style.text, 0, false, 0, 1,
                   true, 0, false, true);
        r.DrawText(u"00:00:12", {rowRect.x + 168, rowRect.y, 56, 21}, style.textSecondary, 11,
                   false, 2, 1, false, 0, false, true);
        r.DrawLine({rowRect.x, rowRect.y + 21}, {rowRect.x + 228, rowRect.y + 21}, style.separator,
                   1);
        elements += 5;
      }
      r.PopClip();
    }
    r.Present(nullptr, nullptr);
  }
  state.counters["elements"] = elements;
}
BENCHMARK(BM_PaintPanelLayout2000)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawMonitorTexture(benchmark::State& state) {
  const bool rewritten = state.range(0) != 0;
  auto device = gpu::soft::Device::Create("bench device");
  gpu::soft::TextureDesc desc;
  desc.width = 1920;
  desc.height = 1080;
  desc.format = gpu::soft::Format::B8G8R8A8Unorm;
  desc.bindFlags = gpu::soft::kBindShaderResource;
  std::shared_ptr<gpu::soft::Resource> texture;
  if (gpu::soft::Failed(device->CreateTexture(desc, nullptr, &texture))) {
    state.SkipWithError("no texture");
    return;
  }
  const std::vector<uint32_t> frame(size_t{1920} * 1080, 0xFF336699u);
  CairoRenderer r;
  NativeSurface s;
  s.pixelWidth = 1920;
  s.pixelHeight = 1080;
  r.Initialize(s, false);
  for (auto _ : state) {
    if (rewritten) device->Immediate().UpdateSubresource(texture, 0, frame.data(), 1920 * 4, 0);
    r.BeginFrame();
    benchmark::DoNotOptimize(r.DrawImage(texture.get(), 1920, 1080, {0, 0, 960, 540}, 1, 0));
    r.Present(nullptr, nullptr);
  }
}
BENCHMARK(BM_DrawMonitorTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crl::ui

BENCHMARK_MAIN();
