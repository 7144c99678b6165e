#include "speech/synthesis/model_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three carried files with the given contents.
struct Carried {
  std::vector<std::uint8_t> model, voices, lexicon;
  std::vector<EmbeddedModelFile> Files() const {
    return {{kSpeechModelFile, model}, {kVoiceTableFile, voices}, {kLexiconFile, lexicon}};
  }
};

TEST(ModelFilesTest, CarriedFilesLandInAFolderNamedByTheirDigest) {
  crl::platform::testing::TempFolder folder("rhv-tts-carried");
  const fs::path base = folder.path() / "models" / "tts";
  const Carried first{{1, 2, 3}, {4, 5}, {6}};
  const fs::path written = ExtractSpeechModelFiles(first.Files(), base);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.parent_path(), base);
  EXPECT_EQ(written.filename().string().size(), 16u);
  EXPECT_EQ(ReadAll(written / kSpeechModelFile), std::string("\x01\x02\x03"));
  EXPECT_EQ(ReadAll(written / kVoiceTableFile), std::string("\x04\x05"));
  EXPECT_EQ(ReadAll(written / kLexiconFile), std::string("\x06"));
  EXPECT_EQ(ExtractSpeechModelFiles(first.Files(), base), written) << "the same files, the same folder";

  // An upgrade that carries files of the same sizes never finds the old copies in its place.
  const Carried upgrade{{9, 9, 9}, {4, 5}, {6}};
  const fs::path next = ExtractSpeechModelFiles(upgrade.Files(), base);
  ASSERT_FALSE(next.empty());
  EXPECT_NE(next, written);
  EXPECT_EQ(ReadAll(next / kSpeechModelFile), std::string("\x09\x09\x09"));
  EXPECT_EQ(ReadAll(written / kSpeechModelFile), std::string("\x01\x02\x03"));

  EXPECT_TRUE(ExtractSpeechModelFiles({}, base).empty());
  EXPECT_TRUE(ExtractSpeechModelFiles(first.Files(), {}).empty());
  const fs::path blocker = folder.path() / "a-file";
  std::ofstream(blocker) << "x";
  EXPECT_TRUE(ExtractSpeechModelFiles(first.Files(), blocker / "tts").empty());
}

}  // namespace
}  // namespace rhv::media
