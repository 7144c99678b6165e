#include "media/import/import_classification.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::NarrowText;
using crl::platform::WidenText;
using crl::platform::testing::TempFolder;

struct KindCase {
  const char16_t* path;
  ImportKind kind;
};

class ClassifyByNameTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyByNameTest, ExtensionDecides) {
  EXPECT_EQ(ClassifyImportPath(GetParam().path), GetParam().kind)
      << NarrowText(GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyByNameTest,
    ::testing::Values(KindCase{u"/m/Clip.MP4", ImportKind::Video},
                      KindCase{u"/m/song.Opus", ImportKind::Audio},
                      KindCase{u"/m/frame.0001.PNG", ImportKind::StillImage},
                      KindCase{u"/m/font.TTC", ImportKind::Font},
                      KindCase{u"/m/archive.zip", ImportKind::Unsupported},
                      KindCase{u"/m/README", ImportKind::Unsupported},
                      KindCase{u"/m/.gitignore", ImportKind::Unsupported},
                      KindCase{u"/m/clip.mp4:Zone.Identifier", ImportKind::Video},
                      KindCase{u"/m/missing.lottie", ImportKind::Video},
                      KindCase{u"/m/anim.gif", ImportKind::Video},
                      KindCase{u"/m/photo.heic", ImportKind::StillImage},
                      KindCase{u"/m/photo.HEIF", ImportKind::StillImage},
                      KindCase{u"/m/anim.webp", ImportKind::StillImage},
                      KindCase{u"/m/dir.mp4/name", ImportKind::Unsupported},
                      KindCase{u"/m/trailing.", ImportKind::Unsupported},
                      KindCase{u"/m/missing.json", ImportKind::Unsupported}));

TEST(ImportExtensionTest, NameRules) {
  EXPECT_EQ(ImportExtension(u"/a/b.Tar.GZ"), u".gz");
  EXPECT_EQ(ImportExtension(u"/a/name."), u".");
  EXPECT_EQ(ImportExtension(u"/a/.."), u"");
  EXPECT_EQ(ImportExtension(u"/a/.hidden"), u"");
  EXPECT_EQ(ImportExtension(u"/a.b/name"), u"");
}

class LottieJsonTest : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return WidenText(path.string());
  }
  TempFolder folder_;
};

TEST_F(LottieJsonTest, ContentDecides) {
  EXPECT_EQ(ClassifyImportPath(Write("a.json", R"({"v":"5.7","fr":30,"ip":0,"layers":[]})")),
            ImportKind::Video);
  // Without any of "ip", "op" or "w" the keys do not make a Lottie.
  EXPECT_EQ(ClassifyImportPath(Write("a2.json", R"({"v":"5.7","fr":30,"layers":[]})")),
            ImportKind::Unsupported);
  EXPECT_EQ(ClassifyImportPath(Write("b.json", R"({"layers":[],"rate":30})")),
            ImportKind::Unsupported);
  EXPECT_EQ(ClassifyImportPath(Write("c.json", std::string("PK\x03\x04rest", 8))),
            ImportKind::Video);
  EXPECT_EQ(ClassifyImportPath(Write("d.json", "")), ImportKind::Unsupported);
  // The whole file is sniffed, so keys far into it (past large embedded images) still count.
  EXPECT_EQ(ClassifyImportPath(Write("e.json", R"({"layers":[)" + std::string(8200, ' ') +
                                                   R"(],"fr":30,"w":8})")),
            ImportKind::Video);
  std::filesystem::create_directory(folder_ / "f.json");
  EXPECT_EQ(ClassifyImportPath(WidenText((folder_ / "f.json").string())),
            ImportKind::Unsupported);
}

TEST(ExtensionListsTest, FilterListsHaveTheirEntries) {
  EXPECT_EQ(StillImageExtensions().size(), 28u);
  ASSERT_EQ(SupportedImportExtensions().size(), 56u);
  EXPECT_EQ(SupportedImportExtensions()[25], u".json");
  EXPECT_EQ(SupportedImportExtensions()[28], u".png");
}

class ExpandFoldersTest : public ::testing::Test {
 protected:
  void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }
  std::u16string Wide(const std::filesystem::path& path) { return WidenText(path.string()); }
  TempFolder folder_;
};

TEST_F(ExpandFoldersTest, FolderGivesItsImportableFilesSorted) {
  const std::filesystem::path media = folder_ / "media";
  std::filesystem::create_directories(media / "sub");
  Touch(media / "b.mp4");
  Touch(media / "sub" / "a.wav");
  Touch(media / "c.png");
  Touch(media / "notes.txt");
  Touch(media / "data.bin");
  const std::filesystem::path texts = folder_ / "texts";
  std::filesystem::create_directories(texts);
  Touch(texts / "a.txt");
  const std::u16string loose = Wide(folder_ / "missing.mov");

  const ImportFolderExpansion result =
      ExpandImportFolders({Wide(media), Wide(texts), loose}, 100000);
  EXPECT_EQ(result.files,
            (std::vector<std::u16string>{Wide(media / "b.mp4"), Wide(media / "c.png"),
                                         Wide(media / "sub" / "a.wav"), loose}));
  EXPECT_EQ(result.folderCount, 2);
  EXPECT_EQ(result.emptyFolders, std::vector<std::u16string>{Wide(texts)});
  EXPECT_FALSE(result.truncated);
}

TEST_F(ExpandFoldersTest, LimitTruncatesAndStops) {
  for (const char* name : {"1.mp4", "2.mp4", "3.mp4"}) Touch(folder_ / name);
  const ImportFolderExpansion result =
      ExpandImportFolders({Wide(folder_.path()), Wide(folder_ / "later.mp4")}, 2);
  EXPECT_EQ(result.files.size(), 2u);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(result.folderCount, 1);
}

}  // namespace
}  // namespace rhv::media
