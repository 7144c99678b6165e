#include "catalog/music_visualization/visualization_styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::project {
namespace {

std::u16string DisplayNameFromId(std::string_view id) {
  std::u16string name;
  bool wordStart = true;
  for (char c : id) {
    if (c == '_') {
      name += u' ';
      wordStart = true;
      continue;
    }
    name += static_cast<char16_t>(wordStart ? c - 'a' + 'A' : c);
    wordStart = false;
  }
  return name;
}

TEST(VisualizationStylesTest, TableWalk) {
  ASSERT_EQ(VisualizationStyleNames().size(), 71u);
  std::set<std::string_view> ids;
  std::set<std::u16string_view> names;
  for (int s = 0; s < kVisualizationStyleCount; ++s) {
    const std::string_view id = VisualizationStyleId(s);
    ASSERT_FALSE(id.empty());
    for (char c : id)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << id;
    EXPECT_TRUE(ids.insert(id).second) << id;
    EXPECT_EQ(VisualizationStyleName(s), DisplayNameFromId(id)) << id;
    EXPECT_EQ(VisualizationStyleNames()[static_cast<std::size_t>(s)], VisualizationStyleName(s));
    EXPECT_TRUE(names.insert(VisualizationStyleName(s)).second);
    const std::string_view description = VisualizationStyleDescription(s);
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(description.back(), '.') << id;
    int parsed = -1;
    EXPECT_TRUE(ParseVisualizationStyleId(id, &parsed));
    EXPECT_EQ(parsed, s);
  }
}

TEST(VisualizationStylesTest, NamedRows) {
  struct Row {
    int style;
    std::string_view id;
    std::u16string_view name;
  };
  const Row kRows[] = {{0, "bars", u"Bars"},
                       {16, "grid_horizon", u"Grid Horizon"},
                       {32, "edge", u"Edge"},
                       {40, "op_art", u"Op Art"},
                       {48, "electric_filaments", u"Electric Filaments"},
                       {53, "pastel_terraces", u"Pastel Terraces"},
                       {59, "velvet_hearts", u"Velvet Hearts"},
                       {70, "lunar_ink", u"Lunar Ink"}};
  for (const Row& row : kRows) {
    EXPECT_EQ(VisualizationStyleId(row.style), row.id);
    EXPECT_EQ(VisualizationStyleName(row.style), row.name);
  }
}

TEST(VisualizationStylesTest, BackdropDescriptionsFollowTheirRule) {
  for (int s = kFirstMusicBackdropStyle; s <= kLastMusicBackdropStyle; ++s) {
    std::string expected;
    for (char16_t c : VisualizationStyleName(s))
      expected += static_cast<char>(c);
    expected += " backdrop with music-driven color, intensity and motion.";
    EXPECT_EQ(VisualizationStyleDescription(s), expected);
  }
  EXPECT_EQ(VisualizationStyleDescription(8),
            "Drift backdrop with music-driven color, intensity and motion.");
}

TEST(VisualizationStylesTest, TellingDescriptions) {
  struct Row {
    int style;
    std::string_view text;
  };
  const Row kRows[] = {
      {0, "A camera moving through a hall of spectrum-driven luminous pillars."},
      {1, "Layered luminous ribbons shaped by the spectrum."},
      {2,
       "The song's waveform running past a playhead mark, with what is coming on the other "
       "side."},
      {3, "A luminous spectrum ring surrounded by a full-frame atmospheric field."},
      {4, "A sphere that breathes with the low end and sends a ring out on each beat."},
      {5,
       "A three-dimensional landscape shaped by spectrum history, with light and atmospheric "
       "depth."},
      {6, "A grid of dots, frequency along one axis and time along the other."},
      {7, "Full-frame radial light, spectral rays and expanding shock fronts on the beat."},
      {32,
       "A soft spectrum along one edge of the frame, anchored to a corner and fading along "
       "the edge."},
      {51, "A cellular light field rippling with individual frequency bands."},
      {70, "Nested moons and rippling orbital engravings on dark indigo."},
  };
  for (const Row& row : kRows)
    EXPECT_EQ(VisualizationStyleDescription(row.style), row.text);
}

TEST(VisualizationStylesTest, OutOfRangeFallsBackToBars) {
  for (int s : {-1, 71, -1000, 1000}) {
    EXPECT_EQ(VisualizationStyleId(s), "bars");
    EXPECT_EQ(VisualizationStyleName(s), u"Bars");
    EXPECT_EQ(VisualizationStyleDescription(s), VisualizationStyleDescription(0));
  }
}

TEST(VisualizationStylesTest, ParsingIsExact) {
  int out = 99;
  EXPECT_FALSE(ParseVisualizationStyleId("bars", nullptr));
  for (std::string_view text : {"Bars", "bars ", "", "grid horizon", "BARS"}) {
    EXPECT_FALSE(ParseVisualizationStyleId(text, &out)) << text;
  }
  EXPECT_EQ(out, 99);
  EXPECT_TRUE(ParseVisualizationStyleId("lunar_ink", &out));
  EXPECT_EQ(out, 70);
}

TEST(VisualizationStylesTest, StyleBits) {
  EXPECT_EQ(VisualizationStyleBit(0), 1u);
  EXPECT_EQ(VisualizationStyleBit(32), std::uint64_t{1} << 32);
  EXPECT_EQ(VisualizationStyleBit(58), std::uint64_t{1} << 58);
  for (int s = 59; s <= 70; ++s)
    EXPECT_EQ(VisualizationStyleBit(s), std::uint64_t{1} << 63);
  EXPECT_EQ(VisualizationStyleBit(-3), 1u);
  EXPECT_EQ(VisualizationStyleBit(71), 1u);
}

}  // namespace
}  // namespace rhv::project
