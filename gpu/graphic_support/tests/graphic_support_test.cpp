#include <gtest/gtest.h>

#include <unordered_set>

#include "gpu/graphic_support/graphic_support.h"

namespace rhv::gfx {
namespace {

TEST(FontResolutionKeyHash, KeepsItsValues) {
  struct Case {
    std::u16string family;
    std::uint64_t id;
    std::uint64_t hash;
  };
  for (const Case& c :
       {Case{u"abc", 0, 0x40CB5F190FCFB108ull}, Case{u"abc", 1, 0xA1D4041602FE6B69ull},
        Case{u"", 0, 0x139944686BC126A2ull}}) {
    EXPECT_EQ(FontResolutionKeyHash{}({c.family, c.id}), c.hash);
  }
}

TEST(FontResolutionKeyHash, LetterCaseMakesOtherKeys) {
  const FontResolutionKey lower{u"urbanist", 0};
  const FontResolutionKey upper{u"Urbanist", 0};
  EXPECT_FALSE(lower == upper);
  EXPECT_NE(FontResolutionKeyHash{}(lower), FontResolutionKeyHash{}(upper));
  // Code units above one byte count with both bytes.
  EXPECT_NE(FontResolutionKeyHash{}({u"\u0161", 0}), FontResolutionKeyHash{}({u"\u0061", 0}));
  std::unordered_set<FontResolutionKey, FontResolutionKeyHash> cache{lower, upper, {u"a", 3}};
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.count({u"a", 3}), 1u);
}

TitleLineBox Line(float left, float top, float right, float bottom) {
  return {0, 0, left, top, right, bottom, top + 0.8f * (bottom - top)};
}

TEST(TitleTextLayout, BoundsFittingLinesAndOverflow) {
  struct Case {
    const char* name;
    std::vector<TitleLineBox> lines;
    std::array<float, 4> bounds;
    std::int32_t lastFitting;
    bool overflows;
  };
  const std::array<float, 4> box{10, 20, 110, 80};
  const std::vector<Case> cases = {
      {"no lines", {}, {10, 20, 10, 20}, -1, false},
      {"two lines inside",
       {Line(12, 20, 100, 50), Line(20, 50, 90, 80)},
       {12, 20, 100, 80},
       1,
       false},
      {"a line within the tolerance below the box",
       {Line(10, 20, 110, 50), Line(10, 50, 110, 80.005f)},
       {10, 20, 110, 80.005f},
       1,
       false},
      {"sides passed by less than the tolerance",
       {Line(9.995f, 20, 110.005f, 40)},
       {9.995f, 20, 110.005f, 40},
       0,
       false},
      {"the second line ends below",
       {Line(10, 20, 50, 60), Line(10, 60, 50, 100)},
       {10, 20, 50, 100},
       0,
       true},
      {"the first line already ends below",
       {Line(10, 20, 50, 90), Line(10, 20, 50, 30)},
       {10, 20, 50, 90},
       -1,
       true},
      {"a line too wide", {Line(0, 20, 50, 40)}, {0, 20, 50, 40}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleTextLayout layout;
    layout.box = box;
    layout.lines = c.lines;
    layout.lastFittingLine = 5;
    layout.overflows = !c.overflows;
    layout.UpdateBounds();
    EXPECT_EQ(layout.bounds, c.bounds);
    EXPECT_EQ(layout.lastFittingLine, c.lastFitting);
    EXPECT_EQ(layout.overflows, c.overflows);
  }
}

TEST(PhaseStopwatch, AddsWholeMicrosecondsOnce) {
  std::int64_t total = 5;
  {
    PhaseStopwatch watch(&total);
    watch.StopAt(watch.StartNanoseconds() + 999);
    EXPECT_EQ(total, 5);
    watch.StopAt(watch.StartNanoseconds() + 5000);  // already stopped
    EXPECT_EQ(total, 5);
  }
  EXPECT_EQ(total, 5);  // the destructor adds nothing after a stop
  {
    PhaseStopwatch watch(&total);
    watch.StopAt(watch.StartNanoseconds() + 2999);
  }
  EXPECT_EQ(total, 7);
  std::int64_t running = 0;
  {
    PhaseStopwatch watch(&running);
    EXPECT_TRUE(watch.Running());
  }
  EXPECT_GE(running, 0);
}

}  // namespace
}  // namespace rhv::gfx
