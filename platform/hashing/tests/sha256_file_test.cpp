#include "platform/hashing/sha256_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/encoding/hex_text.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

class Sha256FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
  }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / fs::u8path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static std::u16string Wide(const fs::path& path) { return WidenText(path.string()); }

  testing::TempFolder temp_{"crl-sha256-file"};
  fs::path folder_;
};

TEST_F(Sha256FileTest, EmptyFileHasTheDigestOfTheEmptyMessage) {
  const auto digest = Sha256File(Wide(Write("empty.bin", "")));
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(HexLower(*digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Content longer than two read blocks, ending mid-block, under a name that is not ASCII.
TEST_F(Sha256FileTest, LargeFileMatchesTheDigestOfItsBytes) {
  std::string content(2 * 1048576 + 12345, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 131 + 7);
  const auto digest = Sha256File(Wide(Write("cl\xC3\xA9.bin", content)));
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, Sha256(content));
}

TEST_F(Sha256FileTest, GivesNoValueForWhatIsNotAReadableRegularFile) {
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  const std::u16string existing = Wide(Write("data.bin", "abc"));

  struct Case {
    const char* name;
    std::u16string path;
  };
  const Case cases[] = {
      {"missing", Wide(folder_ / "missing.bin")},
      {"empty path", u""},
      {"folder", Wide(folder_)},
      {"FIFO (must not block)", Wide(folder_ / "pipe")},
      {"NUL after an existing name", existing + std::u16string(1, u'\0') + u"x"},
      {"lone surrogate", Wide(folder_) + u"/" + std::u16string(1, char16_t(0xD800))},
      // A regular file whose first read fails (nothing is mapped at address 0).
      {"read error", u"/proc/self/mem"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Sha256File(c.path).has_value()) << c.name;
  }
}

// Root reads every file, so the check runs in a child that has given up root.
TEST_F(Sha256FileTest, GivesNoValueForAFileItMayNotRead) {
  const fs::path path = Write("secret.bin", "abc");
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::u16string widePath = Wide(path);

  EXPECT_TRUE(testing::RunUnprivileged([&] { return !Sha256File(widePath).has_value(); }))
      << "the file was read, or root could not be dropped";
}

}  // namespace
}  // namespace crl::platform
