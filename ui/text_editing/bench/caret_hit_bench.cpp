// Caret hit testing in a 10,000-character single line: the text box's caret stops (one layout,
// then a binary search per query) against Pango's own pango_layout_xy_to_index on a layout of the
// same text and font description. Both sides answer the same queries: x positions spread over the
// line.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "ui/text/text_engine.h"
#include "ui/text/utf_mapping.h"
#include "ui/text_editing/caret_stops.h"

namespace {

std::u16string LongLine() {
  std::u16string text;
  const std::u16string words = u"the quick brown fox jumps over a lazy dog, ";
  while (text.size() < 10000) text += words;
  text.resize(10000);
  return text;
}

constexpr float kSize = 13;

std::vector<float> Queries(float width) {
  std::vector<float> xs;
  for (int i = 0; i < 256; ++i) xs.push_back(width * static_cast<float>(i) / 255.0f);
  return xs;
}

void BM_CaretStopsQuery(benchmark::State& state) {
  const std::u16string text = LongLine();
  crl::ui::CaretStops stops;
  stops.Build(text, kSize, false, crl::ui::kTextInterface);
  const std::vector<float> xs = Queries(stops.Width());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(stops.Nearest(xs[i++ & 255]));
  }
}
BENCHMARK(BM_CaretStopsQuery);

void BM_PangoXyToIndex(benchmark::State& state) {
  const std::u16string text = LongLine();
  crl::ui::TextEngine engine;
  const crl::ui::TextEngine::Format* format =
      engine.TextFormat(kSize, false, crl::ui::kTextInterface, false);
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  const crl::ui::Utf8Text utf8 = crl::ui::ToUtf8Mapped(text);
  pango_layout_set_text(layout, utf8.bytes.c_str(), static_cast<int>(utf8.bytes.size()));
  if (format && format->font) pango_layout_set_font_description(layout, format->font);
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  const std::vector<float> xs = Queries(static_cast<float>(width) / PANGO_SCALE);
  size_t i = 0;
  for (auto _ : state) {
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, static_cast<int>(xs[i++ & 255] * PANGO_SCALE), 0, &index,
                             &trailing);
    benchmark::DoNotOptimize(index);
  }
  g_object_unref(layout);
  g_object_unref(context);
}
BENCHMARK(BM_PangoXyToIndex);

// What a text change costs the text box: one layout of the whole line.
void BM_CaretStopsBuild(benchmark::State& state) {
  std::u16string text = LongLine();
  crl::ui::CaretStops stops;
  size_t n = 0;
  for (auto _ : state) {
    text[n++ % text.size()] = u'x';
    stops.Build(text, kSize, false, crl::ui::kTextInterface);
    benchmark::DoNotOptimize(stops.Width());
  }
}
BENCHMARK(BM_CaretStopsBuild);

}  // namespace

BENCHMARK_MAIN();
