// Rasterising a set of SVG files at 1024 pixels wide, by our raster worker and by librsvg in the
// same process, so that no process start is timed. Reported as output pixels per second.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/svg_media/svg_import.h"
#include "graphics/svg_media/svg_raster_worker.h"
#include "platform/text/text_conversion.h"

namespace {

constexpr std::int32_t kWidth = 1024;

// Pictures of what both renderers draw: paths, shapes, transforms, strokes and gradients.
const char* const kFiles[] = {
    "paths-data-01-t", "paths-data-02-t",   "paths-data-04-t",      "paths-data-05-t",
    "paths-data-06-t", "coords-trans-01-b", "coords-trans-05-t",    "painting-stroke-05-t",
    "painting-stroke-06-t", "shapes-intro-01-t", "pservers-grad-22-b", "styling-css-03-b",
};

struct Document {
  std::string text;
  std::int32_t height = 0;
};

const std::vector<Document>& Documents() {
  static const std::vector<Document> documents = [] {
    std::vector<Document> all;
    const std::filesystem::path folder =
        "/usr/libexec/installed-tests/RSVG/fixtures/reftests/svg1.1";
    for (const char* name : kFiles) {
      Document document;
      document.text = rhv::media::ReadSvgFile(
          crl::platform::WidenText((folder / (std::string(name) + ".svg")).string()));
      const rhv::media::SvgImportInfo info = rhv::media::InspectSvgText(document.text);
      if (!info.error.empty()) continue;
      document.height = static_cast<std::int32_t>(
          std::lround(static_cast<double>(kWidth) * info.height / info.width));
      all.push_back(std::move(document));
    }
    return all;
  }();
  return documents;
}

void CountPixels(benchmark::State& state) {
  std::int64_t pixels = 0;
  for (const Document& document : Documents()) pixels += std::int64_t{kWidth} * document.height;
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The argument is the hardware thread count the bands are planned for (1: no bands).
void BM_OurRasterizer(benchmark::State& state) {
  rhv::media::SetSvgRasterHardwareThreadsForTesting(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    for (const Document& document : Documents()) {
      const rhv::media::RasterFrame frame =
          rhv::media::RasterizeSvgText(document.text, kWidth, document.height);
      benchmark::DoNotOptimize(frame.pixels);
    }
  }
  rhv::media::SetSvgRasterHardwareThreadsForTesting(0);
  CountPixels(state);
}

void BM_Librsvg(benchmark::State& state) {
  for (auto _ : state) {
    for (const Document& document : Documents()) {
      RsvgHandle* handle = rsvg_handle_new_from_data(
          reinterpret_cast<const guint8*>(document.text.data()), document.text.size(), nullptr);
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, document.height);
      cairo_t* cairo = cairo_create(surface);
      const RsvgRectangle viewport{0, 0, static_cast<double>(kWidth),
                                   static_cast<double>(document.height)};
      if (handle != nullptr) rsvg_handle_render_document(handle, cairo, &viewport, nullptr);
      cairo_surface_flush(surface);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
      cairo_destroy(cairo);
      cairo_surface_destroy(surface);
      if (handle != nullptr) g_object_unref(handle);
    }
  }
  CountPixels(state);
}

BENCHMARK(BM_OurRasterizer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Librsvg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
