// Archives written by the usual tools: Python's zipfile, Info-ZIP's zip and 7-Zip.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/lottie/dot_lottie.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

using crl::platform::testing::RunTool;

const std::string kManifest = R"({"version":"1","animations":[{"id":"main"}]})";
// Long and repetitive, so that every compressor really compresses it.
const std::string kAnimationJson =
    R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":64,"h":64,"layers":[)" +
    [] {
      std::string layers;
      for (int i = 0; i < 40; ++i) {
        layers += std::string(i == 0 ? "" : ",") + R"({"ty":3,"ind":)" + std::to_string(i) + "}";
      }
      return layers;
    }() +
    "]}";

class DotLottieToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    std::filesystem::create_directory(folder_.path() / "animations");
    crl::platform::testing::WriteText(folder_.path() / "manifest.json", kManifest);
    crl::platform::testing::WriteText(folder_.path() / "animations" / "main.json", kAnimationJson);
  }

  // Runs a command line in the folder and returns the archive it wrote there.
  std::string Make(const std::string& command) {
    const auto run = RunTool({"sh", "-c", "cd '" + folder_.path().string() + "' && " + command});
    EXPECT_EQ(run.exit_code, 0) << command << "\n" << run.output;
    std::string bytes;
    std::ifstream in(folder_.path() / "out.lottie", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(folder_.path() / "out.lottie");
    return bytes;
  }

  crl::platform::testing::TempFolder folder_{"dot-lottie-tools"};
};

TEST_F(DotLottieToolsTest, ReadsWhatTheToolsWrite) {
  const char* commands[] = {
      "python3 -c \"import zipfile\nwith zipfile.ZipFile('out.lottie', 'w', "
      "zipfile.ZIP_DEFLATED) as z:\n z.write('manifest.json')\n z.write('animations/main.json')\"",
      "python3 -c \"import zipfile\nwith zipfile.ZipFile('out.lottie', 'w', "
      "zipfile.ZIP_STORED) as z:\n z.write('manifest.json')\n z.write('animations/main.json')\"",
      // Data descriptors after every member, as a streaming writer leaves them.
      "zip -q -fd out.lottie manifest.json animations/main.json",
      "zip -q -9 out.lottie manifest.json animations/main.json",
      "7z a -bd -tzip -mm=Deflate out.lottie manifest.json animations/main.json > /dev/null",
  };
  for (const char* command : commands) {
    std::string json, error;
    EXPECT_TRUE(ReadDotLottie(Make(command), &json, &error)) << command << ": " << error;
    EXPECT_EQ(json, kAnimationJson) << command;
  }
}

TEST_F(DotLottieToolsTest, RefusesEncryptionOtherCompressionAndEscapingNames) {
  struct Case {
    const char* command;
    const char* error;
  } const cases[] = {
      {"zip -q -P secret out.lottie manifest.json animations/main.json",
       "The dotLottie ZIP member exceeds limits or uses unsupported encoding."},
      {"zip -q -Z bzip2 out.lottie manifest.json animations/main.json",
       "The dotLottie ZIP member exceeds limits or uses unsupported encoding."},
      {"7z a -bd -tzip -mm=LZMA out.lottie manifest.json animations/main.json > /dev/null",
       "The dotLottie ZIP member exceeds limits or uses unsupported encoding."},
      {"python3 -c \"import zipfile\nwith zipfile.ZipFile('out.lottie', 'w') as z:\n"
       " z.write('manifest.json')\n z.write('animations/main.json', '../main.json')\"",
       "The dotLottie ZIP contains an invalid resource path."},
  };
  for (const Case& c : cases) {
    std::string json = "untouched", error;
    EXPECT_FALSE(ReadDotLottie(Make(c.command), &json, &error)) << c.command;
    EXPECT_EQ(error, c.error) << c.command;
  }
}

}  // namespace
}  // namespace rhv::media
