#include "media/probe/font_file.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

struct NameRecord {
  std::uint16_t platform, encoding, language, nameId;
  std::u16string text;
};

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// One face: offset table, one "name" table record, the naming table.
std::vector<std::uint8_t> Face(const std::vector<NameRecord>& records, std::uint32_t base = 0) {
  std::vector<std::uint8_t> strings;
  std::vector<std::uint8_t> table;
  Put16(table, 0);
  Put16(table, static_cast<unsigned>(records.size()));
  Put16(table, static_cast<unsigned>(6 + 12 * records.size()));
  for (const NameRecord& r : records) {
    std::vector<std::uint8_t> encoded;
    for (char16_t c : r.text) {
      if (r.platform == 1) {
        encoded.push_back(static_cast<std::uint8_t>(c));
      } else {
        Put16(encoded, c);
      }
    }
    Put16(table, r.platform);
    Put16(table, r.encoding);
    Put16(table, r.language);
    Put16(table, r.nameId);
    Put16(table, static_cast<unsigned>(encoded.size()));
    Put16(table, static_cast<unsigned>(strings.size()));
    strings.insert(strings.end(), encoded.begin(), encoded.end());
  }
  table.insert(table.end(), strings.begin(), strings.end());
  std::vector<std::uint8_t> face;
  Put32(face, 0x00010000);
  Put16(face, 1);
  Put16(face, 0);
  Put16(face, 0);
  Put16(face, 0);
  face.insert(face.end(), {'n', 'a', 'm', 'e'});
  Put32(face, 0);
  Put32(face, base + 12 + 16);
  Put32(face, static_cast<std::uint32_t>(table.size()));
  face.insert(face.end(), table.begin(), table.end());
  return face;
}

class FontFileTest : public ::testing::Test {
 protected:
  FontFileInfo Inspect(const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / "font.ttf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return InspectFontFile(crl::platform::WidenText(path.string()));
  }
  crl::platform::testing::TempFolder folder_;
};

TEST_F(FontFileTest, PrefersTypographicThenWindowsEnglishNames) {
  FontFileInfo info = Inspect(Face({{1, 0, 0, 1, u"Mac Name"}, {3, 1, 0x0409, 1, u"Win Name"}}));
  EXPECT_EQ(info.error, "");
  EXPECT_EQ(info.families, std::vector<std::u16string>{u"Win Name"});
  info = Inspect(Face({{3, 1, 0x0407, 1, u"German"}, {1, 0, 0, 1, u"Mac"}}));
  EXPECT_EQ(info.families, std::vector<std::u16string>{u"German"});
  info = Inspect(Face({{3, 1, 0x0409, 1, u"Family"}, {3, 1, 0x0409, 16, u"Typographic"}}));
  EXPECT_EQ(info.families, std::vector<std::u16string>{u"Typographic"});
  info = Inspect(Face({{3, 1, 0x0409, 4, u"Full Only"}}));
  EXPECT_EQ(info.families, std::vector<std::u16string>{u"Full Only"});
}

TEST_F(FontFileTest, CollectionsJoinFamiliesIgnoringCase) {
  const std::vector<std::uint8_t> a = Face({{3, 1, 0x0409, 1, u"Sans"}}, 20);
  const std::vector<std::uint8_t> b = Face({{3, 1, 0x0409, 1, u"SANS"}}, static_cast<std::uint32_t>(20 + a.size()));
  std::vector<std::uint8_t> ttc{'t', 't', 'c', 'f'};
  Put32(ttc, 0x00010000);
  Put32(ttc, 2);
  Put32(ttc, 20);
  Put32(ttc, static_cast<std::uint32_t>(20 + a.size()));
  ttc.insert(ttc.end(), a.begin(), a.end());
  ttc.insert(ttc.end(), b.begin(), b.end());
  EXPECT_EQ(Inspect(ttc).families, std::vector<std::u16string>{u"Sans"});
}

TEST_F(FontFileTest, Refusals) {
  std::vector<std::uint8_t> ttc{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Inspect(ttc).error, "The font collection names more faces than RHV will read.");
  ttc[11] = 65;
  EXPECT_EQ(Inspect(ttc).error, "The font collection names more faces than RHV will read.");
  ttc[11] = 2;
  EXPECT_EQ(Inspect(ttc).error, "The font collection header is truncated.");
  EXPECT_EQ(Inspect({'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0}).error,
            "The file is not a TrueType or OpenType font RHV can read.");
  EXPECT_EQ(Inspect({1, 2, 3}).error, "The file is not a font RHV can read.");
  EXPECT_EQ(Inspect({}).error, "The font file is empty.");
  EXPECT_EQ(InspectFontFile(u"/nonexistent/font.ttf").error, "The font file could not be opened.");
  EXPECT_TRUE(Inspect({}).families.empty());
}

}  // namespace
}  // namespace rhv::media
