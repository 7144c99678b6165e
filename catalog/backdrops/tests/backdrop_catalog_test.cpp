#include "catalog/backdrops/backdrop_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

// The family of each index range, written out independently of the table.
struct FamilyRange {
  int first, last;
  std::u16string_view family;
};
constexpr FamilyRange kFamilies[] = {
    {0, 7, u"Soft"},          {8, 15, u"Graphic"},
    {16, 23, u"Deep"},        {24, 29, u"Overlay Graphics"},
    {30, 30, u"Cinema"},      {31, 31, u"News"},
    {32, 32, u"Music"},       {33, 33, u"Cartoon"},
    {34, 34, u"Retro"},       {35, 35, u"Hacker"},
    {36, 36, u"Calm"},        {37, 38, u"Pastel"},
    {39, 40, u"Cartoon"},     {41, 42, u"Dark"},
    {43, 46, u"Romance"},     {47, 50, u"Romance Cel"},
    {51, 54, u"Psychedelic"}, {55, 64, u"Cartoon Playground"},
    {65, 74, u"Cozy Funk"},   {75, 82, u"Pixel Demos"},
};

std::u16string_view ExpectedFamily(int index) {
  for (const FamilyRange& range : kFamilies) {
    if (index >= range.first && index <= range.last) return range.family;
  }
  return {};
}

TEST(BackdropCatalog, TableRowsAreConsistent) {
  const auto table = BackdropTable();
  ASSERT_EQ(table.size(), 83u);
  std::set<std::u16string_view> names;
  std::set<std::u16string_view> descriptions;
  int offered = 0, overlays = 0, authored = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const BackdropRow& row = table[i];
    const std::string label = std::to_string(static_cast<std::uint32_t>(row.type));
    EXPECT_EQ(row.index, static_cast<int>(i)) << label;
    EXPECT_EQ(BackdropIndex(row.type), row.index) << label;
    EXPECT_TRUE(IsBackdropEffect(row.type)) << label;
    EXPECT_EQ(row.name, EffectTypeName(row.type)) << label;
    EXPECT_TRUE(names.insert(row.name).second) << label;
    EXPECT_FALSE(row.description.empty()) << label;
    EXPECT_TRUE(descriptions.insert(row.description).second) << label;
    EXPECT_EQ(row.family, ExpectedFamily(row.index)) << label;
    EXPECT_EQ(FindBackdropRow(row.type), &row) << label;
    EXPECT_EQ(FindBackdropRowByName(row.name), &row) << label;

    const auto v = static_cast<std::uint32_t>(row.type);
    const BackdropKind kind = v >= 72 && v <= 77   ? BackdropKind::Overlay
                              : v >= 86 && v <= 92 ? BackdropKind::Authored
                                                   : BackdropKind::Plain;
    EXPECT_EQ(row.kind, kind) << label;
    EXPECT_EQ(row.colorCount, row.index < 24 ? 2 : 3) << label;
    for (int c = 0; c < 3; ++c) {
      const BackdropColor& color = row.colors[static_cast<std::size_t>(c)];
      for (double channel : {color.red, color.green, color.blue}) {
        EXPECT_GE(channel, 0) << label;
        EXPECT_LE(channel, 1) << label;
        if (c >= row.colorCount) {
          EXPECT_EQ(channel, 0) << label;
        }
      }
    }
    switch (row.kind) {
      case BackdropKind::Plain:
        EXPECT_TRUE(row.ownParams.empty()) << label;
        EXPECT_EQ(row.quietArea, -1) << label;
        EXPECT_EQ(row.loopSeconds, 0) << label;
        break;
      case BackdropKind::Overlay:
        ++overlays;
        EXPECT_EQ(row.ownParams.size(), 6u) << label;
        EXPECT_EQ(row.quietArea, -1) << label;
        EXPECT_EQ(row.loopSeconds, 0) << label;
        break;
      case BackdropKind::Authored:
        ++authored;
        EXPECT_EQ(row.ownParams.size(), 3u) << label;
        EXPECT_GE(row.quietArea, 0) << label;
        EXPECT_LE(row.quietArea, 4) << label;
        EXPECT_GT(row.loopSeconds, 0) << label;
        EXPECT_FALSE(row.offered) << label;
        break;
    }
    if (row.offered) ++offered;
  }
  EXPECT_EQ(offered, 72);
  EXPECT_EQ(overlays, 6);
  EXPECT_EQ(authored, 7);
  EXPECT_EQ(FindBackdropRowByName(u"drift"), nullptr);
  EXPECT_EQ(FindBackdropRowByName(u"Bloom"), nullptr);
  EXPECT_EQ(FindBackdropRow(ToEffectType(117)), nullptr);
}

TEST(BackdropCatalog, IndexIsExactAtEveryRangeEnd) {
  struct Case {
    std::uint32_t type;
    int index;
  };
  const Case cases[] = {{45, -1},  {46, 0},   {69, 23},  {70, -1}, {71, -1}, {72, 24},
                        {77, 29},  {78, -1},  {85, -1},  {86, 30}, {92, 36}, {93, -1},
                        {125, -1}, {126, 37}, {171, 82}, {172, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(BackdropIndex(ToEffectType(c.type)), c.index) << c.type;
  for (std::uint32_t v = 78; v <= 85; ++v)
    EXPECT_EQ(BackdropIndex(ToEffectType(v)), -1) << v;
  for (std::uint32_t v = 93; v <= 125; ++v)
    EXPECT_EQ(BackdropIndex(ToEffectType(v)), -1) << v;
}

TEST(BackdropCatalog, ListsInIndexOrder) {
  const auto all = AllBackdropTypes();
  ASSERT_EQ(all.size(), 83u);
  EXPECT_EQ(static_cast<std::uint32_t>(all.front()), 46u);
  EXPECT_EQ(static_cast<std::uint32_t>(all.back()), 171u);
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(BackdropIndex(all[i]), static_cast<int>(i));

  const auto offered = BackdropTypes();
  ASSERT_EQ(offered.size(), 72u);
  std::set<std::uint32_t> values;
  int previous = -1;
  for (EffectType type : offered) {
    EXPECT_TRUE(IsBackdropPlaceable(type));
    EXPECT_GT(BackdropIndex(type), previous);
    previous = BackdropIndex(type);
    values.insert(static_cast<std::uint32_t>(type));
  }
  for (std::uint32_t held : {63u, 72u, 74u, 76u, 86u, 87u, 88u, 89u, 90u, 91u, 92u}) {
    EXPECT_EQ(values.count(held), 0u) << held;
    EXPECT_FALSE(IsBackdropPlaceable(ToEffectType(held))) << held;
  }
  // The same lists on every call.
  EXPECT_EQ(AllBackdropTypes().data(), all.data());
  EXPECT_EQ(BackdropTypes().data(), offered.data());
}

TEST(BackdropCatalog, PerTypeAnswers) {
  EXPECT_EQ(BackdropFamilyName(ToEffectType(63)), u"Deep");
  EXPECT_EQ(BackdropFamilyName(ToEffectType(0)), u"Backdrops");
  EXPECT_EQ(BackdropFamilyName(ToEffectType(86)), u"Cinema");
  EXPECT_EQ(BackdropFamilyName(ToEffectType(128)), u"Cartoon");
  EXPECT_EQ(BackdropDescription(ToEffectType(46)), u"Slow fields of color travel gently across the frame.");
  EXPECT_EQ(BackdropDescription(ToEffectType(171)),
            u"A scrolling checker floor meets a striped sunset on a low-resolution horizon.");
  EXPECT_TRUE(BackdropDescription(ToEffectType(93)).empty());

  const std::u16string_view authored = BackdropHoldReason(ToEffectType(86));
  const std::u16string_view withdrawn = BackdropHoldReason(ToEffectType(74));
  EXPECT_EQ(authored,
            u"One of the seven authored designs. It is held out of the gallery and out of every "
            u"placement tool until the per-design release proof in BACKDROPS_AND_BORDERS_PLAN.md "
            u"BX3.3 is green. A project that already places one still loads, renders, and "
            u"round-trips it.");
  EXPECT_EQ(withdrawn,
            u"Withdrawn from the gallery and from every placement tool. A project that "
            u"already places one still loads, renders, and round-trips it.");
  for (std::uint32_t v : {63u, 72u, 76u})
    EXPECT_EQ(BackdropHoldReason(ToEffectType(v)), withdrawn) << v;
  for (std::uint32_t v = 86; v <= 92; ++v)
    EXPECT_EQ(BackdropHoldReason(ToEffectType(v)), authored) << v;
  EXPECT_TRUE(BackdropHoldReason(ToEffectType(46)).empty());
  EXPECT_TRUE(BackdropHoldReason(ToEffectType(0)).empty());

  const int loops[] = {20, 12, 4, 16, 10, 10, 32};
  for (std::uint32_t v = 86; v <= 92; ++v)
    EXPECT_EQ(BackdropLoopSeconds(ToEffectType(v)), loops[v - 86]) << v;
  EXPECT_EQ(BackdropLoopSeconds(ToEffectType(46)), 0);
  EXPECT_EQ(BackdropLoopSeconds(ToEffectType(93)), 0);

  for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(kEffectTypeCount); ++v)
    EXPECT_EQ(IsOverlayBackdrop(ToEffectType(v)), v >= 72 && v <= 77) << v;
  EXPECT_FALSE(IsOverlayBackdrop(ToEffectType(0xFFFFFFFFu)));
  EXPECT_FALSE(IsBackdropPlaceable(ToEffectType(0xFFFFFFFFu)));
}

struct StopCase {
  std::uint64_t id;
  double offset, red, green, blue;
};

void ExpectColorStops(const Gradient& g, const std::vector<StopCase>& stops) {
  ASSERT_EQ(g.colorStops.size(), stops.size());
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const GradientColorStop& s = g.colorStops[i];
    EXPECT_EQ(s.id, stops[i].id) << i;
    EXPECT_EQ(s.offset.constant, stops[i].offset) << i;
    EXPECT_EQ(s.red.constant, stops[i].red) << i;
    EXPECT_EQ(s.green.constant, stops[i].green) << i;
    EXPECT_EQ(s.blue.constant, stops[i].blue) << i;
    EXPECT_EQ(s.midpoint.constant, 50) << i;
    EXPECT_EQ(s.interpolation, crl::color::GradientStopInterpolation::Linear) << i;
  }
  ASSERT_EQ(g.opacityStops.size(), 2u);
  EXPECT_EQ(g.opacityStops[0].id, 3u);
  EXPECT_EQ(g.opacityStops[1].id, 4u);
  EXPECT_EQ(g.opacityStops[0].alpha.constant, 100);
  EXPECT_EQ(g.opacityStops[1].alpha.constant, 100);
}

TEST(BackdropCatalog, DefaultGradients) {
  ExpectColorStops(BackdropDefaultGradient(ToEffectType(46)),
                   {{1, 0, 0.025, 0.055, 0.16}, {2, 100, 0.12, 0.72, 0.88}});
  ExpectColorStops(BackdropDefaultGradient(ToEffectType(164)),
                   {{1, 0, 0.025, 0.012, 0.09}, {5, 55, 0.65, 0.1, 0.82}, {2, 100, 0.43, 1, 0.79}});
  ExpectColorStops(
      BackdropDefaultGradient(ToEffectType(72)),
      {{1, 0, 0.72, 0.76, 0.8}, {5, 55, 0.96, 0.96, 0.94}, {2, 100, 0.96, 0.16, 0.12}});
  ExpectColorStops(BackdropDefaultGradient(ToEffectType(93)), {{1, 0, 1, 1, 1}, {2, 100, 1, 1, 1}});
  for (const BackdropRow& row : BackdropTable()) {
    const Gradient g = BackdropDefaultGradient(row.type);
    EXPECT_EQ(g.colorStops.size(), static_cast<std::size_t>(row.colorCount));
    const std::vector<std::uint64_t> ids = g.StopIds();
    EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size());
  }
}

}  // namespace
}  // namespace rhv::project
