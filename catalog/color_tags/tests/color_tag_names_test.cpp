#include "catalog/color_tags/color_tag_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::project {
namespace {

struct Vocabulary {
  const char* tag;
  std::span<const ColorTagSpelling> names;
  std::span<const ColorTagSpelling> aliases;
  std::string_view (*name)(int);
  bool (*parse)(const char*, std::uint8_t*);
  int highest;  // the largest value the record's enumeration defines
};

std::vector<Vocabulary> Vocabularies() {
  return {
      {"matrix", ColorMatrixNames(), ColorMatrixAliases(),
       static_cast<std::string_view (*)(int)>(ColorMatrixName), ParseColorMatrix,
       static_cast<int>(ColorMatrix::Bt2020)},
      {"range", ColorRangeNames(), ColorRangeAliases(),
       static_cast<std::string_view (*)(int)>(ColorRangeName), ParseColorRange,
       static_cast<int>(ColorRange::Full)},
      {"transfer", ColorTransferNames(), ColorTransferAliases(),
       static_cast<std::string_view (*)(int)>(ColorTransferName), ParseColorTransfer,
       static_cast<int>(ColorTransfer::Hlg)},
      {"primaries", ColorPrimariesNames(), ColorPrimariesAliases(),
       static_cast<std::string_view (*)(int)>(ColorPrimariesName), ParseColorPrimaries,
       static_cast<int>(ColorPrimaries::Dcip3)},
  };
}

TEST(ColorTagNamesTest, TablesAreWellFormed) {
  const std::size_t nameCounts[] = {5, 3, 7, 5};
  const std::size_t aliasCounts[] = {5, 4, 5, 7};
  const std::vector<Vocabulary> vocabularies = Vocabularies();
  for (std::size_t v = 0; v < vocabularies.size(); ++v) {
    const Vocabulary& voc = vocabularies[v];
    SCOPED_TRACE(voc.tag);
    ASSERT_EQ(voc.names.size(), nameCounts[v]);
    EXPECT_EQ(voc.aliases.size(), aliasCounts[v]);
    EXPECT_EQ(static_cast<int>(voc.names.size()) - 1, voc.highest);
    std::set<std::string_view> texts;
    for (std::size_t i = 0; i < voc.names.size(); ++i) {
      EXPECT_EQ(voc.names[i].value, i);
      EXPECT_FALSE(voc.names[i].text.empty());
      EXPECT_TRUE(texts.insert(voc.names[i].text).second) << voc.names[i].text;
    }
    EXPECT_EQ(voc.names[0].text, "auto");
    for (const ColorTagSpelling& alias : voc.aliases) {
      // An alias names a real value (never auto) and never shadows another spelling.
      EXPECT_GE(alias.value, 1);
      EXPECT_LE(alias.value, voc.highest);
      EXPECT_FALSE(alias.text.empty());
      EXPECT_TRUE(texts.insert(alias.text).second) << alias.text;
    }
  }
}

TEST(ColorTagNamesTest, EverySpellingReadsAsItsValueAndWritesCanonically) {
  for (const Vocabulary& voc : Vocabularies()) {
    SCOPED_TRACE(voc.tag);
    for (const ColorTagSpelling& entry : voc.names) {
      std::uint8_t out = 200;
      EXPECT_TRUE(voc.parse(std::string(entry.text).c_str(), &out)) << entry.text;
      EXPECT_EQ(out, entry.value) << entry.text;
      EXPECT_EQ(voc.name(entry.value), entry.text);
    }
    for (const ColorTagSpelling& alias : voc.aliases) {
      std::uint8_t out = 200;
      EXPECT_TRUE(voc.parse(std::string(alias.text).c_str(), &out)) << alias.text;
      EXPECT_EQ(out, alias.value) << alias.text;
      EXPECT_NE(voc.name(alias.value), alias.text);
    }
  }
}

TEST(ColorTagNamesTest, Names) {
  struct Case {
    std::string_view (*name)(int);
    int value;
    std::string_view text;
  };
  using Fn = std::string_view (*)(int);
  const Fn matrix = ColorMatrixName;
  const Fn range = ColorRangeName;
  const Fn transfer = ColorTransferName;
  const Fn primaries = ColorPrimariesName;
  const Case cases[] = {
      {matrix, 0, "auto"},      {matrix, 1, "rgb"},      {matrix, 2, "bt601"},
      {matrix, 3, "bt709"},     {matrix, 4, "bt2020"},   {matrix, 5, "auto"},
      {matrix, 260, "bt2020"},  {matrix, 256, "auto"},   {matrix, -1, "auto"},
      {range, 1, "limited"},    {range, 2, "full"},      {range, 3, "auto"},
      {range, 257, "limited"},  {transfer, 1, "srgb"},   {transfer, 2, "bt1886"},
      {transfer, 3, "gamma22"}, {transfer, 4, "linear"}, {transfer, 5, "pq"},
      {transfer, 6, "hlg"},     {transfer, 7, "auto"},   {transfer, 255, "auto"},
      {primaries, 1, "bt601"},  {primaries, 2, "bt709"}, {primaries, 3, "bt2020"},
      {primaries, 4, "dcip3"},  {primaries, 5, "auto"},  {primaries, 0, "auto"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.name(c.value), c.text) << c.value;
  EXPECT_EQ(ColorMatrixName(ColorMatrix::Bt709), "bt709");
  EXPECT_EQ(ColorRangeName(ColorRange::Full), "full");
  EXPECT_EQ(ColorTransferName(ColorTransfer::Pq), "pq");
  EXPECT_EQ(ColorPrimariesName(static_cast<ColorPrimaries>(9)), "auto");
}

TEST(ColorTagNamesTest, ParseCases) {
  using Parse = bool (*)(const char*, std::uint8_t*);
  struct Case {
    Parse parse;
    const char* text;
    bool ok;
    int value;
  };
  const Parse matrix = ParseColorMatrix;
  const Parse range = ParseColorRange;
  const Parse transfer = ParseColorTransfer;
  const Parse primaries = ParseColorPrimaries;
  const Case cases[] = {
      {matrix, "bt709", true, 3},
      {primaries, "bt709", true, 2},
      {transfer, "bt709", true, 2},
      {primaries, "srgb", true, 2},
      {transfer, "srgb", true, 1},
      {matrix, "rgb", true, 1},
      {primaries, "rgb", false, 0},
      {transfer, "rgb", false, 0},
      {range, "rgb", false, 0},
      {matrix, "smpte170m", true, 2},
      {primaries, "smpte170m", true, 1},
      {primaries, "p3", true, 4},
      {primaries, "display-p3", true, 4},
      {matrix, "dcip3", false, 0},
      {matrix, "auto", true, 0},
      {range, "auto", true, 0},
      {transfer, "auto", true, 0},
      {primaries, "auto", true, 0},
      {matrix, "BT709", false, 0},
      {range, "Limited", false, 0},
      {transfer, "sRGB", false, 0},
      {primaries, "Display-P3", false, 0},
      {matrix, "", false, 0},
      {range, "", false, 0},
      {transfer, "", false, 0},
      {primaries, "", false, 0},
      {matrix, " bt709", false, 0},
      {matrix, "bt709 ", false, 0},
      {range, "tv", true, 1},
      {range, "jpeg", true, 2},
      {transfer, "2.2", true, 3},
      {transfer, "arib-std-b67", true, 6},
      {transfer, "smpte2084", true, 5},
      {matrix, "bt2020nc", true, 4},
      {matrix, "bt2020c", false, 0},
      {primaries, "2020", true, 3},
      {matrix, nullptr, false, 0},
      {range, nullptr, false, 0},
      {transfer, nullptr, false, 0},
      {primaries, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    std::uint8_t out = 77;
    const char* shown = c.text != nullptr ? c.text : "(null)";
    EXPECT_EQ(c.parse(c.text, &out), c.ok) << shown;
    EXPECT_EQ(out, c.ok ? c.value : 77) << shown;
    EXPECT_EQ(c.parse(c.text, nullptr), c.ok) << shown;
  }
}

TEST(ColorTagNamesTest, BlendSpace) {
  EXPECT_EQ(BlendSpaceName(0), "linear");
  EXPECT_EQ(BlendSpaceName(1), "gamma");
  EXPECT_EQ(BlendSpaceName(2), "linear");
  EXPECT_EQ(BlendSpaceName(true), "gamma");
  EXPECT_EQ(BlendSpaceName(false), "linear");
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  const Case cases[] = {
      {"linear", true, false}, {"gamma", true, true},  {"Gamma", false, false},
      {"", false, false},      {"srgb", false, false}, {nullptr, false, false},
  };
  for (const Case& c : cases) {
    for (bool start : {false, true}) {
      bool out = start;
      EXPECT_EQ(ParseBlendSpace(c.text, &out), c.ok);
      EXPECT_EQ(out, c.ok ? c.value : start);
    }
    EXPECT_EQ(ParseBlendSpace(c.text, nullptr), c.ok);
  }
}

}  // namespace
}  // namespace rhv::project
