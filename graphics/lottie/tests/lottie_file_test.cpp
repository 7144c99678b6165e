#include "graphics/lottie/lottie_file.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

const std::string kLottieJson = R"({"v":"5.7","fr":30,"ip":0,"op":60,"w":8,"h":8,"layers":[]})";

std::u16string WideName(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

TEST(LottieFileTest, SniffsWithoutParsing) {
  struct Case {
    std::string bytes;
    bool lottie;
  } const cases[] = {
      {kLottieJson, true},
      {"\xEF\xBB\xBF\n\n  " + kLottieJson, true},
      {std::string("PK\x03\x04", 4), true},
      {R"({"layers":[],"fr":30})", false},
      {R"({"layers":[],"w":30})", false},
      {"[" + kLottieJson + "]", false},
      {"\xEF\xBB\xBF", false},
      {"{\"fr\"}", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksLikeLottieJson(c.bytes), c.lottie) << c.bytes;
  }
}

TEST(LottieFileTest, ReadsFilesAndTellsLottiePaths) {
  TempFolder folder("lottie-file");
  ASSERT_FALSE(folder.path().empty());
  WriteText(folder.path() / "anim.json", kLottieJson);
  WriteText(folder.path() / "plain.json", R"({"layers":[],"w":1})");
  WriteText(folder.path() / "empty.json", "");
  // A large embedded image puts the keys past any short head the sniff could read.
  WriteText(folder.path() / "big.json",
            R"({"assets":[{"p":")" + std::string(1 << 20, 'A') + R"("}],)" + kLottieJson.substr(1));
  WriteText(folder.path() / "limit.json",
            kLottieJson + std::string(kMaxLottieFileBytes - kLottieJson.size(), ' '));
  WriteText(folder.path() / "over.json",
            kLottieJson + std::string(kMaxLottieFileBytes - kLottieJson.size() + 1, ' '));
  WriteText(folder.path() / "a:b.json", kLottieJson);
  std::filesystem::create_directory(folder.path() / "dir.json");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.json").c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::size_t size;
    const char* error;
  } const cases[] = {
      {"anim.json", kLottieJson.size(), ""},
      {"limit.json", kMaxLottieFileBytes, ""},
      {"over.json", 0, "This Lottie is larger than 16 MB. Export a simpler file and import that."},
      {"empty.json", 0, "The Lottie file is empty or could not be read."},
      {"missing.json", 0, "The Lottie file was not found or is not a regular file."},
      {"dir.json", 0, "The Lottie file was not found or is not a regular file."},
      {"fifo.json", 0, "The Lottie file was not found or is not a regular file."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ReadLottieFile(WideName(folder.path() / c.name), &error).size(), c.size) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }

  EXPECT_TRUE(IsLottiePath(WideName(folder.path() / "anim.json")));
  EXPECT_TRUE(IsLottiePath(WideName(folder.path() / "big.json")));
  EXPECT_TRUE(IsLottiePath(WideName(folder.path() / "a:b.json")));
  EXPECT_TRUE(IsLottiePath(u"/nowhere/Intro.LOTTIE"));
  EXPECT_FALSE(IsLottiePath(WideName(folder.path() / "plain.json")));
  EXPECT_FALSE(IsLottiePath(WideName(folder.path() / "missing.json")));
  EXPECT_FALSE(IsLottiePath(u"/nowhere/.lottie"));
  EXPECT_FALSE(IsLottiePath(u"/nowhere/clip.mp4"));
}

TEST(LottieFileTest, ExtractsAndHashes) {
  std::string error;
  EXPECT_EQ(ExtractLottieJson("\xEF\xBB\xBF" + kLottieJson, &error), kLottieJson);
  EXPECT_EQ(ExtractLottieJson(std::string("PK\x03\x04", 4), &error), "");
  EXPECT_EQ(error, "The dotLottie ZIP directory is missing.");
  // FIPS 180-4 example: "abc".
  EXPECT_EQ(LottieContentHash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(LottieContentHash("").size(), 64u);
}

}  // namespace
}  // namespace rhv::media
