#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "ui/font_picker/font_preview_cache.h"

// Pango matches fonts on a thread of its own that it synchronises through GLib, which the thread
// sanitizer does not see; these single-threaded tests stay out of its binary.
namespace crl::ui {
namespace {

TEST(FontPreviewRasterizer, DrawsCarriedFamiliesAndRefusesUnknownOnes) {
  const auto sample = platform::RasterizeFontPreview(u"Urbanist", 20, 0xFF336699u);
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->height, 20);
  EXPECT_GT(sample->width, 2);
  uint32_t strongest = 0;
  for (const uint32_t p : sample->pixels) strongest = std::max(strongest, p >> 24);
  EXPECT_GT(strongest, 128u);
  for (const uint32_t p : sample->pixels) {
    const uint32_t alpha = p >> 24;
    EXPECT_LE((p >> 16) & 0xFF, alpha);  // premultiplied
  }
  EXPECT_FALSE(platform::RasterizeFontPreview(u"No Such Family Anywhere", 20, 0xFFFFFFFFu));
  EXPECT_FALSE(platform::RasterizeFontPreview(u"Urbanist", 3.9f, 0xFFFFFFFFu));
  EXPECT_FALSE(platform::RasterizeFontPreview(u"", 20, 0xFFFFFFFFu));
  const auto wide = platform::RasterizeFontPreview(u"Urbanist", 1000, 0xFFFFFFFFu);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 2048);
}

}  // namespace
}  // namespace crl::ui

namespace crl::ui {
namespace {

TEST(FontPreviewRasterizer, WorksOnTheCachesWorkers) {
  std::atomic<int> made{0};
  FontPreviewCache cache([&](const std::u16string& f, float s, uint32_t c) {
    auto b = platform::RasterizeFontPreview(f, s, c);
    if (b) ++made;
    return b;
  });
  cache.Sample(u"Urbanist", 20, 0xFFE6EEF2u);
  for (int i = 0; i < 200 && made.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(made.load(), 1);
}

}  // namespace
}  // namespace crl::ui
