#include "graphics/shipped/shipped_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/catalogs/graphic_sound_catalog.h"
#include "platform/encoding/hex_text.h"
#include "platform/hashing/sha256.h"
#include "platform/identity/app_identity.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using crl::platform::testing::TempFolder;

std::string Digest(const std::vector<std::uint8_t>& bytes) {
  return crl::platform::HexLower(crl::platform::Sha256(bytes));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string DataDirVariable() {
  std::string name = crl::platform::NarrowText(crl::ui::CurrentAppIdentity().appName);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_DATA_DIR";
}

// Every test of this binary finds its data folder in one temporary folder, so that the first
// resolution of the process writes there and never into the user's own data folder.
const TempFolder& DataRoot() {
  static const TempFolder root("rhv-shipped");
  return root;
}
const crl::platform::testing::ScopedEnvironment kDataFolder(DataDirVariable(),
                                                            (DataRoot().path() / "data").string());

TEST(ShippedFilesTest, JoinRefusesWhatCouldLeaveTheBase) {
  const fs::path base = "/base";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a/../b", ""},
      {"a..b", ""},
      {"/abs", ""},
      {"\\abs", ""},
      {"a//b", ""},
      {"a/./b", ""},
      {".", ""},
      {"c:/x", ""},
      {"a/\\b", ""},
      {"a/b", "/base/a/b"},
      {"graphic-sounds/", "/base/graphic-sounds"},
      {"fillers/en-US.txt", "/base/fillers/en-US.txt"},
  };
  for (const auto& [relative, expected] : cases) {
    const auto joined = JoinRelativePath(base, relative);
    EXPECT_EQ(joined.has_value(), !expected.empty()) << relative;
    if (joined) {
      EXPECT_EQ(joined->string(), expected) << relative;
    }
  }
}

TEST(ShippedFilesTest, TableStampAndCarriedBytesAgreeWithTheCatalogues) {
  const std::vector<std::string>& table = ShippedFileTable();
  ASSERT_EQ(table.size(), 75u);
  EXPECT_EQ(table[0], "graphic-fonts/AbrilFatface/AbrilFatface-Regular.ttf");
  EXPECT_EQ(table[33], "graphic-fonts/Sixtyfour/Sixtyfour[BLED,SCAN].ttf");
  EXPECT_EQ(table[45], "graphic-sounds/WhooshAir/WhooshAir.wav");
  EXPECT_EQ(table[74], "graphic-sounds/MutedKnock/MutedKnock.wav");
  const std::string stamp = ShippedStampText();
  EXPECT_EQ(std::count(stamp.begin(), stamp.end(), '\n'), 107);
  EXPECT_TRUE(stamp.starts_with("rhv-shipped-v1\n75\ngraphic-fonts/AbrilFatface/"));
  EXPECT_TRUE(stamp.ends_with(GraphicSounds().back().sha256 + "\n"));

  for (std::size_t i = 0; i < 45; ++i) {
    const std::vector<std::uint8_t> bytes = LoadResourceBytes(static_cast<std::uint16_t>(2000 + i));
    EXPECT_EQ(Digest(bytes), GraphicFonts()[i].sha256) << table[i];
    EXPECT_EQ(ShippedResourceBytes(table[i]), bytes) << table[i];
  }
  for (std::size_t k = 0; k < 30; ++k) {
    const GraphicSoundInfo& sound = GraphicSounds()[k];
    const std::vector<std::uint8_t> wav = LoadResourceBytes(static_cast<std::uint16_t>(2045 + k));
    EXPECT_EQ(Digest(wav), sound.sha256) << sound.id;
    ASSERT_EQ(wav.size(), 44 + 4 * static_cast<std::size_t>(sound.frameCount)) << sound.id;
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(wav, 16), 16u) << "a 16-byte fmt chunk";
    EXPECT_EQ(Le32(wav, 20) & 0xFFFF, 1u) << "integer PCM";
    EXPECT_EQ(Le32(wav, 20) >> 16, 2u) << "two channels";
    EXPECT_EQ(Le32(wav, 24), 48000u);
    EXPECT_EQ(Le32(wav, 28), 192000u);
    EXPECT_EQ(Le32(wav, 32), 0x00100004u) << "block alignment 4, 16 bits";
    EXPECT_EQ(Le32(wav, 40), 4 * static_cast<std::uint32_t>(sound.frameCount));
  }
  const std::vector<std::uint8_t> fillers = ShippedResourceBytes(kFillerListPath);
  ASSERT_EQ(fillers.size(), 237u);
  EXPECT_EQ(std::string(fillers.begin(), fillers.begin() + 43),
            "# English filler words enabled by default.\n");
  EXPECT_EQ(fillers.back(), '\n');
  EXPECT_TRUE(ShippedResourceBytes("graphic-fonts/Unknown.ttf").empty());
  EXPECT_TRUE(LoadResourceBytes(2075).empty());
  EXPECT_TRUE(LoadResourceBytes(1999).empty());
}

crl::platform::AppFolderPaths Folders(const TempFolder& temp) {
  crl::platform::AppFolderPaths folders;
  folders.programDir = temp.path() / "program";
  folders.dataDir = temp.path() / "data";
  fs::create_directories(folders.programDir);
  return folders;
}

TEST(ShippedFilesTest, WritingFillsTheShippedFolderAndStamps) {
  TempFolder temp;
  const crl::platform::AppFolderPaths folders = Folders(temp);
  // One font already beside the executable is left there and not written again.
  const std::string& anton = ShippedFileTable()[2];
  fs::create_directories((folders.programDir / anton).parent_path());
  crl::platform::testing::WriteText(folders.programDir / anton, "beside");
  EXPECT_FALSE(ShippedStampMatches(folders));
  WriteShippedFiles(folders);
  EXPECT_TRUE(ShippedStampMatches(folders));
  const fs::path shipped = ShippedFolder(folders);
  EXPECT_FALSE(fs::exists(shipped / anton));
  EXPECT_EQ(fs::file_size(shipped / ShippedFileTable()[0]), ShippedResourceBytes(ShippedFileTable()[0]).size());
  EXPECT_EQ(fs::file_size(shipped / "fillers/en-US.txt"), 237u);

  // A stamp that differs by one byte does not match.
  std::string stamp = ShippedStampText();
  stamp.insert(stamp.find('\n'), "\r");
  crl::platform::testing::WriteText(shipped / ".stamp", stamp);
  EXPECT_FALSE(ShippedStampMatches(folders));
}

// The first resolution of the process extracts once while both threads wait for it.
TEST(ShippedFilesTest, FirstResolutionsOfTwoThreadsExtractOnce) {
  fs::path first, second;
  std::thread other([&] { second = ShippedFilePath(ShippedFileTable()[60]); });
  first = FillerListPath();
  other.join();
  const fs::path shipped = DataRoot().path() / "data" / "shipped";
  EXPECT_EQ(first, shipped / "fillers/en-US.txt");
  EXPECT_EQ(second, shipped / ShippedFileTable()[60]);
  EXPECT_TRUE(fs::is_regular_file(shipped / ".stamp"));
  EXPECT_TRUE(IsInShippedFolder(second));
  EXPECT_FALSE(IsInShippedFolder(DataRoot().path() / "elsewhere"));
  // A damaged copy is written again from the carried bytes.
  crl::platform::testing::WriteText(second, "damaged");
  EXPECT_TRUE(RewriteShippedFile(ShippedFileTable()[60]));
  EXPECT_EQ(fs::file_size(second), ShippedResourceBytes(ShippedFileTable()[60]).size());
  EXPECT_TRUE(ShippedFilePath("../escape").empty());
}

}  // namespace
}  // namespace rhv::project
