#include "ui/text/text_engine.h"

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/text/utf_mapping.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class TextEngineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetUiScale(1);
    ApplyStyle(DefaultThemeStyle());
  }
  TextEngine engine;
};

TEST(UtfMappingTest, ByteOffsetsFollowCodeUnits) {
  struct Case {
    std::u16string text;
    std::string bytes;
    std::vector<uint32_t> offsets;
  };
  const std::vector<Case> cases = {
      {u"", "", {0}},
      {u"ab", "ab", {0, 1, 2}},
      {u"\u00e9x", "\xC3\xA9x", {0, 2, 3}},
      {u"a\U0001F600b",
       "a\xF0\x9F\x98\x80"
       "b",
       {0, 1, 1, 5, 6}},
      {std::u16string(1, u'\xD800') + u"z", "\xEF\xBF\xBDz", {0, 3, 4}},  // unpaired
  };
  for (const Case& c : cases) {
    const Utf8Text t = ToUtf8Mapped(c.text);
    EXPECT_EQ(t.bytes, c.bytes);
    EXPECT_EQ(t.byteOffsets, c.offsets);
  }
  const Utf8Text pair = ToUtf8Mapped(u"a\U0001F600b");
  EXPECT_EQ(Utf16IndexOfByte(pair, 0), 0u);
  EXPECT_EQ(Utf16IndexOfByte(pair, 3), 1u);  // inside the pair: its first unit
  EXPECT_EQ(Utf16IndexOfByte(pair, 5), 3u);
  EXPECT_EQ(Utf16IndexOfByte(pair, 6), 4u);
}

TEST(TextLayoutKeyTest, HashFoldsNegativeZeroAndSeesEveryField) {
  TextLayoutKey a{u"Label", 0.0f, 20, 130, 0, 0, 0, 0, 1, 1, 0, 7, 0};
  TextLayoutKey b = a;
  b.width = -0.0f;
  EXPECT_EQ(TextLayoutKeyHash(a), TextLayoutKeyHash(b));
  std::vector<TextLayoutKey> variants(6, a);
  variants[0].text = u"Labe1";
  variants[1].height = 21;
  variants[2].bold = 1;
  variants[3].paragraph = 1;
  variants[4].revision = 8;
  variants[5].vertical = 2;
  for (const auto& v : variants)
    EXPECT_NE(TextLayoutKeyHash(v), TextLayoutKeyHash(a));
}

TEST_F(TextEngineTest, MeasuresDoNotDependOnTheWayTheyAreAsked) {
  const Size single = engine.MeasureText(u"Timeline", 13, false, 1e6f, kTextInterface, false, true);
  EXPECT_GT(single.width, 30.0f);
  EXPECT_GT(single.height, 13.0f);
  EXPECT_LT(single.height, 26.0f);
  // Without a renderer, translation off, same size, kind and width.
  const Size cached = MeasureTextCached(u"Timeline", 13, false, 1e6f, kTextInterface, false, false);
  EXPECT_FLOAT_EQ(cached.width, single.width);
  EXPECT_FLOAT_EQ(cached.height, single.height);
  // Size 0 is the default size of the kind.
  EXPECT_EQ(MeasureTextCached(u"Timeline", 0, false, 1e6f, kTextInterface, false, false).width,
            single.width);
  // The DPI does not change measures in device-independent pixels.
  engine.SetDpiScale(1.75f);
  engine.ClearCaches();
  EXPECT_FLOAT_EQ(engine.MeasureText(u"Timeline", 13, false, 1e6f, 0, false, true).width,
                  single.width);
  // Bold is wider; the monospaced kind falls back to a carried face and keeps digits even.
  EXPECT_GT(engine.MeasureText(u"Timeline", 13, true, 1e6f, 0, false, true).width, single.width);
  const TextEngine::Format* mono = engine.TextFormat(12, false, kTextMono, false);
  ASSERT_NE(mono, nullptr);
  EXPECT_GT(mono->digitWidth, 0.0f);
  EXPECT_GT(engine.LineHeightOf(12), 0.0f);
}

TEST_F(TextEngineTest, WrapsOnlyBelowTheUnboundedWidth) {
  const std::u16string text = u"the quick brown fox jumps over the lazy dog again and again";
  const Size line = engine.MeasureText(text, 13, false, 1e6f, 0, false, true);
  const Size wrapped = engine.MeasureText(text, 13, false, 200, 0, false, true);
  EXPECT_GT(line.width, 200.0f);
  EXPECT_LE(wrapped.width, 200.0f);
  EXPECT_GT(wrapped.height, line.height * 1.5f);
  // Width 0 measures with width 1 (one glyph per line) rather than failing.
  const Size narrow = MeasureTextCached(u"ab", 13, false, 0, 0, false, false);
  EXPECT_GT(narrow.height, line.height * 1.5f);
  EXPECT_EQ(engine.MeasureText(u"", 13, false, 1e6f, 0, false, true).width, 0.0f);
}

TEST_F(TextEngineTest, LayoutsAreSharedAcrossColoursAndEvictedOldestFirst) {
  engine.DrawText(nullptr, u"Save", {0, 0, 100, 20}, {1, 1, 1, 1}, 0, false, 0, 1, true, 0, false,
                  true);
  engine.DrawText(nullptr, u"Save", {0, 0, 100, 20}, {1, 0, 0, 1}, 0, false, 0, 1, true, 0, false,
                  true);
  EXPECT_EQ(engine.LayoutEntryCount(), 1u);
  EXPECT_EQ(engine.Counters().layoutHits, 1u);
  engine.DrawText(nullptr, u"Save", {0, 0, 100, 21}, {1, 1, 1, 1}, 0, false, 0, 1, true, 0, false,
                  true);
  EXPECT_EQ(engine.LayoutEntryCount(), 2u);
  // Nothing to draw: nothing counted.
  engine.DrawText(nullptr, u"Save", {0, 0, 0, 20}, {1, 1, 1, 1}, 0, false, 0, 1, true, 0, false,
                  true);
  engine.DrawText(nullptr, u"", {0, 0, 100, 20}, {1, 1, 1, 1}, 0, false, 0, 1, true, 0, false,
                  true);
  EXPECT_EQ(engine.Counters().draws, 3u);

  engine.ClearCaches();
  engine.ResetCounters();
  for (int i = 0; i < 2049; ++i) {
    engine.DrawText(nullptr, u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)),
                    {0, 0, static_cast<float>(10 + i), 20}, {1, 1, 1, 1}, 0, false, 0, 1, false, 0,
                    false, true);
  }
  EXPECT_EQ(engine.LayoutEntryCount(), 2048u);
  const uint64_t misses = engine.Counters().layoutMisses;
  engine.DrawText(nullptr, u"nA", {0, 0, 10, 20}, {1, 1, 1, 1}, 0, false, 0, 1, false, 0, false,
                  true);
  EXPECT_EQ(engine.Counters().layoutMisses, misses + 1);  // the first one was evicted
}

TEST_F(TextEngineTest, ThemeChangesRebuildFormatsAndMeasures) {
  engine.MeasureText(u"Panel", 0, false, 1e6f, 0, false, true);
  engine.MeasureText(u"Panel", 0, false, 1e6f, 0, false, true);
  EXPECT_EQ(engine.Counters().measureHits, 1u);
  Style bigger = DefaultThemeStyle();
  bigger.fontSize = 20;
  ApplyStyle(bigger);
  const Size after = engine.MeasureText(u"Panel", 0, false, 1e6f, 0, false, true);
  EXPECT_EQ(engine.Counters().measureHits, 1u);
  EXPECT_FLOAT_EQ(after.width, MeasureTextCached(u"Panel", 20, false, 1e6f, 0, false, false).width);
}

// Counts what Pango logs as critical or as a warning while it lives.
class PangoComplaints {
 public:
  PangoComplaints()
      : handler_(g_log_set_handler(
            "Pango", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            &PangoComplaints::Count, this)) {}
  ~PangoComplaints() { g_log_remove_handler("Pango", handler_); }
  int count() const { return count_; }
  const std::string& last() const { return last_; }

 private:
  static void Count(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
    auto* complaints = static_cast<PangoComplaints*>(self);
    ++complaints->count_;
    complaints->last_ = message;
  }
  guint handler_;
  int count_ = 0;
  std::string last_;
};

TEST_F(TextEngineTest, SizesThatAreNoSizesUseTheDefaultAndNeverReachPango) {
  const PangoComplaints complaints;
  const float defaultWidth = engine.MeasureText(u"Timeline", 0, false, 1e6f, 0, false, true).width;
  const TextEngine::Format* byDefault = engine.TextFormat(0, false, kTextInterface, false);
  for (const float size : {-5.0f, NAN, INFINITY, -INFINITY}) {
    EXPECT_EQ(engine.TextFormat(size, false, kTextInterface, false), byDefault) << size;
    EXPECT_FLOAT_EQ(engine.MeasureText(u"Timeline", size, false, 1e6f, 0, false, true).width,
                    defaultWidth)
        << size;
    EXPECT_FLOAT_EQ(MeasureTextCached(u"Timeline", size, false, 1e6f, 0, false, false).width,
                    defaultWidth)
        << size;
    ClusterAdvances clusters;
    EXPECT_TRUE(engine.MeasureClusters(u"ab", size, false, 0, false, clusters)) << size;
    engine.DrawText(nullptr, u"Save", {0, 0, 100, 20}, {1, 1, 1, 1}, size, false, 0, 1, true, 0,
                    false, true);
  }
  // A size past what fonts can be made at is held to the largest that works.
  const TextEngine::Format* huge = engine.TextFormat(1e30f, false, kTextInterface, false);
  ASSERT_NE(huge, nullptr);
  EXPECT_GT(huge->lineHeight, 1000.0f);
  EXPECT_TRUE(std::isfinite(huge->lineHeight));
  // A live style whose own sizes are no sizes: the built-in ones stand in.
  for (const float styleSize : {-5.0f, NAN}) {
    Style broken = DefaultThemeStyle();
    broken.fontSize = broken.monoFontSize = styleSize;
    ApplyStyle(broken);
    EXPECT_EQ(DefaultTextSize(kTextInterface), Style{}.fontSize) << styleSize;
    EXPECT_EQ(DefaultTextSize(kTextMono), Style{}.monoFontSize) << styleSize;
    EXPECT_GT(engine.LineHeightOf(0), 0.0f) << styleSize;
    EXPECT_FLOAT_EQ(engine.MeasureText(u"Timeline", 0, false, 1e6f, 0, false, true).width,
                    defaultWidth)
        << styleSize;
  }
  EXPECT_EQ(complaints.count(), 0) << complaints.last();
}

TEST_F(TextEngineTest, BoxesWiderThanPangoCanHoldAreLaidOutUnbounded) {
  const PangoComplaints complaints;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 20);
  cairo_t* cr = cairo_create(surface);
  for (const float width : {1e7f, 1e30f, INFINITY}) {
    engine.DrawText(cr, u"Render", {0, 0, width, 20}, {1, 1, 1, 1}, 13, false, 0, 1, true, 0, false,
                    true);
    engine.DrawParagraph(cr, u"Render the timeline", {0, 0, width, 20}, {1, 1, 1, 1}, 13, false, 0,
                         0, true);
  }
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(complaints.count(), 0) << complaints.last();
}

TEST_F(TextEngineTest, ClustersCountCodeUnitsAndAdvance) {
  ClusterAdvances two;
  ASSERT_TRUE(engine.MeasureClusters(u"ab", 13, false, 0, false, two));
  ASSERT_EQ(two.clusters.size(), 2u);
  EXPECT_EQ(two.clusters[0].second, 1u);
  EXPECT_EQ(two.clusters[1].second, 2u);
  EXPECT_GT(two.clusters[1].first, two.clusters[0].first);
  EXPECT_NEAR(two.clusters[1].first, two.totalWidth, 0.01f);
  EXPECT_GT(two.ellipsisWidth, 0.0f);

  ClusterAdvances pair;
  ASSERT_TRUE(engine.MeasureClusters(u"a\U0001F600", 13, false, 0, false, pair));
  ASSERT_EQ(pair.clusters.size(), 2u);
  EXPECT_EQ(pair.clusters[1].second, 3u);
  EXPECT_FALSE(engine.MeasureClusters(u"", 13, false, 0, false, pair));
}

TEST_F(TextEngineTest, PixelTextSnapsOnlyAtWholeScales) {
  EXPECT_FALSE(SnapsTextToPixels(2));
  Style pixel = DefaultThemeStyle();
  pixel.textRendering = 1;
  ApplyStyle(pixel);
  struct Case {
    float ui, dpi;
    bool snaps;
  };
  for (const Case& c : std::vector<Case>{
           {1, 1, true}, {1, 2, true}, {1, 1.5f, false}, {1.5f, 2, true}, {1.25f, 1, false}}) {
    SetUiScale(c.ui);
    EXPECT_EQ(SnapsTextToPixels(c.dpi), c.snaps) << c.ui << " x " << c.dpi;
  }
}

TEST_F(TextEngineTest, DrawnTextInksInsideItsBoxOnly) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 40);
  cairo_t* cr = cairo_create(surface);
  engine.DrawText(cr, u"Render", {10, 10, 60, 20}, {1, 1, 1, 1}, 13, false, 0, 1, false, 0, false,
                  true);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) {
      const unsigned char alpha = data[y * stride + x * 4 + 3];
      if (!alpha) continue;
      (x >= 10 && x < 70 && y >= 9 && y < 31 ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace crl::ui
