#include "graphics/fonts/font_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/shipped/shipped_files.h"
#include "platform/encoding/hex_text.h"
#include "platform/hashing/sha256.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/char_class.h"

namespace rhv::project {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

struct Table {
  std::string tag;
  Bytes data;
};

// A font of the given tables, its directory at `offset` after `prefix` bytes of something else.
Bytes Sfnt(const std::vector<Table>& tables, const Bytes& prefix = {}) {
  Bytes b = prefix;
  const std::uint32_t base = static_cast<std::uint32_t>(b.size());
  Put32(b, 0x00010000);
  Put16(b, static_cast<std::uint32_t>(tables.size()));
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  std::uint32_t offset = base + 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (const Table& t : tables) {
    b.insert(b.end(), t.tag.begin(), t.tag.end());
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, static_cast<std::uint32_t>(t.data.size()));
    offset += static_cast<std::uint32_t>(t.data.size());
  }
  for (const Table& t : tables)
    b.insert(b.end(), t.data.begin(), t.data.end());
  return b;
}

struct NameRecord {
  std::uint32_t platform, language, nameId;
  std::u16string text;
};

Table Names(const std::vector<NameRecord>& records) {
  Bytes b, strings;
  Put16(b, 0);
  Put16(b, static_cast<std::uint32_t>(records.size()));
  Put16(b, 6 + 12 * static_cast<std::uint32_t>(records.size()));
  for (const NameRecord& r : records) {
    Bytes encoded;
    for (char16_t c : r.text) {
      if (r.platform == 3) {
        Put16(encoded, c);
      } else {
        encoded.push_back(static_cast<std::uint8_t>(c));
      }
    }
    Put16(b, r.platform);
    Put16(b, r.platform == 3 ? 1 : 0);
    Put16(b, r.language);
    Put16(b, r.nameId);
    Put16(b, static_cast<std::uint32_t>(encoded.size()));
    Put16(b, static_cast<std::uint32_t>(strings.size()));
    strings.insert(strings.end(), encoded.begin(), encoded.end());
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return {"name", b};
}

struct Subtable {
  std::uint32_t platform, encoding;
  Bytes data;
};

Table Cmap(const std::vector<Subtable>& subtables) {
  Bytes b;
  Put16(b, 0);
  Put16(b, static_cast<std::uint32_t>(subtables.size()));
  std::uint32_t offset = 4 + 8 * static_cast<std::uint32_t>(subtables.size());
  for (const Subtable& s : subtables) {
    Put16(b, s.platform);
    Put16(b, s.encoding);
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(s.data.size());
  }
  for (const Subtable& s : subtables)
    b.insert(b.end(), s.data.begin(), s.data.end());
  return {"cmap", b};
}

// Format 0: glyph 5 for 'A' only.
Bytes Format0() {
  Bytes b;
  Put16(b, 0);
  Put16(b, 262);
  Put16(b, 0);
  for (int i = 0; i < 256; ++i)
    b.push_back(i == 'A' ? 5 : 0);
  return b;
}

// Format 4 with segments 'A'..'C' (delta), 'a'..'c' (range offsets: b maps to glyph 0) and the
// final 0xFFFF.
Bytes Format4() {
  Bytes b;
  const std::uint32_t segments = 3;
  Put16(b, 4);
  Put16(b, 0);  // length, filled below
  Put16(b, 0);
  Put16(b, segments * 2);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  for (std::uint32_t end : {0x43u, 0x63u, 0xFFFFu}) Put16(b, end);
  Put16(b, 0);
  for (std::uint32_t start : {0x41u, 0x61u, 0xFFFFu}) Put16(b, start);
  for (std::uint32_t delta : {10u, 0u, 1u}) Put16(b, delta);
  // Range offsets: the second segment's points 4 bytes ahead (past the third entry) to the
  // glyph array.
  Put16(b, 0);
  Put16(b, 4);
  Put16(b, 0);
  for (std::uint32_t glyph : {7u, 0u, 9u}) Put16(b, glyph);
  b[2] = static_cast<std::uint8_t>(b.size() >> 8);
  b[3] = static_cast<std::uint8_t>(b.size());
  return b;
}

Bytes Format6() {
  Bytes b;
  Put16(b, 6);
  Put16(b, 16);
  Put16(b, 0);
  Put16(b, 0x30);
  Put16(b, 3);
  for (std::uint32_t glyph : {3u, 0u, 4u}) Put16(b, glyph);
  return b;
}

Bytes Format12() {
  Bytes b;
  Put16(b, 12);
  Put16(b, 0);
  Put32(b, 16 + 24);
  Put32(b, 0);
  Put32(b, 2);
  for (std::uint32_t v : {0x41u, 0x5Au, 1u, 0x1F600u, 0x1F64Fu, 100u}) Put32(b, v);
  return b;
}

TEST(FontTablesTest, CharacterMapsOfEveryFormat) {
  struct Case {
    const char* what;
    Bytes subtable;
    std::vector<std::pair<std::uint32_t, bool>> answers;
  };
  const std::vector<Case> cases = {
      {"format 0", Format0(), {{'A', true}, {'B', false}, {0x141, false}}},
      {"format 4", Format4(),
       {{'A', true}, {'C', true}, {'D', false}, {'a', true}, {'b', false}, {'c', true},
        {0x10000, false}}},
      {"format 6", Format6(), {{0x30, true}, {0x31, false}, {0x32, true}, {0x33, false}}},
      {"format 12", Format12(), {{'Q', true}, {0x1F600, true}, {0x1F650, false}, {0x20, false}}},
  };
  for (const Case& c : cases) {
    const Bytes font = Sfnt({Cmap({{3, 10, c.subtable}})});
    const FontCharacterMap map = ReadFontCharacterMap(font);
    EXPECT_EQ(map.format, static_cast<std::uint16_t>(c.subtable[1])) << c.what;
    for (const auto& [cp, expected] : c.answers)
      EXPECT_EQ(map.Contains(cp), expected) << c.what << " U+" << std::hex << cp;
  }
}

TEST(FontTablesTest, SubtablesAreRankedByPlatformAndEncoding) {
  const Bytes windowsBmp = Sfnt({Cmap({{0, 3, Format6()}, {3, 1, Format0()}})});
  EXPECT_EQ(ReadFontCharacterMap(windowsBmp).format, 0) << "Windows BMP before Unicode BMP";
  const Bytes full = Sfnt({Cmap({{3, 1, Format0()}, {3, 10, Format12()}})});
  EXPECT_EQ(ReadFontCharacterMap(full).format, 12);
  Bytes format2 = Format6();
  format2[1] = 2;
  const FontCharacterMap other = ReadFontCharacterMap(Sfnt({Cmap({{3, 1, format2}})}));
  EXPECT_EQ(other.format, 2);
  EXPECT_FALSE(other.bytes.empty()) << "a map, but one that contains nothing";
  EXPECT_FALSE(other.Contains(0x30));
  const Table shortCmap{"cmap", {0, 0, 0}};
  EXPECT_TRUE(ReadFontCharacterMap(Sfnt({shortCmap})).bytes.empty());
}

TEST(FontTablesTest, FamilyNamesByPreference) {
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::u16string family;
  };
  const std::vector<Case> cases = {
      {"typographic before family", {{3, 0x409, 1, u"Syne ExtraBold"}, {3, 0x409, 16, u"Syne"}},
       u"Syne"},
      {"Windows before Macintosh whatever the order",
       {{1, 0, 1, u"Mac Family"}, {3, 0x409, 1, u"Win Family"}}, u"Win Family"},
      {"Macintosh typographic before Macintosh family",
       {{1, 0, 1, u"Plain"}, {1, 0, 16, u"Typo"}}, u"Typo"},
      {"another Windows language is ignored", {{3, 0x407, 1, u"Deutsch"}}, u""},
      {"language 0 counts", {{3, 0, 1, u"Neutral"}}, u"Neutral"},
      {"the first of a kind wins", {{3, 0x409, 1, u"First"}, {3, 0x409, 1, u"Second"}},
       u"First"},
      {"only a full name", {{3, 0x409, 4, u"Full"}}, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadFontFamilyName(Sfnt({Names(c.records)})), c.family) << c.what;
}

TEST(FontTablesTest, CollectionsAreJudgedByTheirFirstFont) {
  const Bytes first = Sfnt({Names({{3, 0x409, 1, u"First"}})});
  Bytes collection;
  collection.insert(collection.end(), {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2});
  Put32(collection, 20);
  Put32(collection, 0);  // a second font nobody reads
  // The first font's directory at 20: its table offsets are relative to the file start.
  const Bytes font = Sfnt({Names({{3, 0x409, 1, u"First"}})}, Bytes(20, 0));
  collection.insert(collection.end(), font.begin() + 20, font.end());
  EXPECT_EQ(ReadFontFamilyName(collection), u"First");
  EXPECT_FALSE(FindFontTable(Bytes{'t', 't', 'c', 'f', 0, 0, 0, 0, 0, 0, 0, 1}, "name"));
  Bytes truncated = first;
  truncated.resize(30);
  EXPECT_EQ(ReadFontFamilyName(truncated), u"");
}

TEST(FontTablesTest, WholeFilesUpToSixtyFourMegabytes) {
  crl::platform::testing::TempFolder temp;
  const auto write = [&](const char* name, std::size_t size) {
    const std::filesystem::path path = temp.path() / name;
    crl::platform::testing::WriteText(path, "");
    std::filesystem::resize_file(path, size);
    return path;
  };
  EXPECT_EQ(ReadWholeFile(write("exact", 67108864)).size(), 67108864u);
  EXPECT_TRUE(ReadWholeFile(write("over", 67108865)).empty());
  EXPECT_TRUE(ReadWholeFile(write("empty", 0)).empty());
  EXPECT_TRUE(ReadWholeFile(temp.path() / "missing").empty());
}

// Every carried font, read with this reader, calls itself by its catalogue family and has the
// catalogue's digest.
TEST(FontTablesTest, CarriedFontsReportTheirCatalogueFamilies) {
  for (const GraphicFontAsset& font : GraphicFonts()) {
    const std::string relative = "graphic-fonts/" + font.assetPath.substr(16);
    const std::vector<std::uint8_t> bytes = ShippedResourceBytes(relative);
    EXPECT_EQ(crl::platform::HexLower(crl::platform::Sha256(bytes)), font.sha256) << font.id;
    EXPECT_TRUE(crl::platform::CompareNoCase(ReadFontFamilyName(bytes), font.family)) << font.id;
    const FontCharacterMap map = ReadFontCharacterMap(bytes);
    EXPECT_TRUE(map.Contains('A') || map.Contains('a')) << font.id;
  }
}

}  // namespace
}  // namespace rhv::project
