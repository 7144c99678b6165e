#include "graphics/svg_media/svg_import.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

std::u16string Wide(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

TEST(SvgImportTest, ImportsTextWithItsSizeAndFeatures) {
  struct Case {
    const char* text;
    std::int32_t width;
    std::int32_t height;
    const char* error;
  } const cases[] = {
      {"<svg width=\"100.5\" height=\"0.4\"><rect width=\"1\" height=\"1\"/></svg>", 101, 1, ""},
      {"<svg viewBox=\"0 0 30 20\"/>", 30, 20, ""},
      {"<svg width=\"0\" height=\"10\"/>", 0, 0,
       "This SVG does not declare finite, representable dimensions in width, height, or viewBox."},
      {"<svg width=\"1e39\" height=\"10\"/>", 0, 0,
       "This SVG does not declare finite, representable dimensions in width, height, or viewBox."},
      {"<svg width=\"3000000000\" height=\"10\"/>", 0, 0,
       "This SVG does not declare finite, representable dimensions in width, height, or viewBox."},
      {"", 0, 0, "The SVG file is empty."},
      {"<svg", 0, 0, "The SVG XML is invalid at byte 3: Error parsing start element tag"},
  };
  for (const Case& c : cases) {
    const SvgImportInfo info = InspectSvgText(c.text);
    EXPECT_EQ(info.error, c.error) << c.text;
    EXPECT_EQ(info.width, c.width) << c.text;
    EXPECT_EQ(info.height, c.height) << c.text;
    EXPECT_EQ(info.duration, 0) << c.text;
  }
  const SvgImportInfo featured =
      InspectSvgText("<svg width=\"4\" height=\"4\"><text>a</text><image/></svg>");
  EXPECT_EQ(featured.unsupportedFeatures,
            (std::vector<std::string>{"text", "embedded images"}));
  // An undeclared prefix in a bare document is a foreign element: dropped, not refused.
  const SvgImportInfo lenient =
      InspectSvgText("<svg width=\"2\" height=\"2\"><text/><svg:bad/></svg>");
  EXPECT_TRUE(lenient.error.empty());
  EXPECT_EQ(lenient.unsupportedFeatures, std::vector<std::string>{"text"});
  EXPECT_EQ(InspectSvgDocument(std::string(kMaxSvgBytes + 1, ' ')).error,
            "This SVG is larger than 16 MB.");
}

TEST(SvgImportTest, ReadsFilesWithinTheirLimits) {
  TempFolder folder("svg-import");
  ASSERT_FALSE(folder.path().empty());
  const std::string svg = "<svg width=\"7\" height=\"5\"/>";
  WriteText(folder.path() / "bom.svg", "\xEF\xBB\xBF" + svg);
  WriteText(folder.path() / "empty.svg", "");
  // Exactly the limit is read: spaces after the root are whitespace the XML parser allows.
  WriteText(folder.path() / "limit.svg", svg + std::string(kMaxSvgBytes - svg.size(), ' '));
  WriteText(folder.path() / "over.svg", svg + std::string(kMaxSvgBytes - svg.size() + 1, ' '));
  std::filesystem::create_directory(folder.path() / "folder.svg");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.svg").c_str(), 0600), 0);

  EXPECT_EQ(ReadSvgFile(Wide(folder.path() / "bom.svg")), svg);
  EXPECT_EQ(ReadSvgFile(Wide(folder.path() / "limit.svg")).size(), kMaxSvgBytes);
  EXPECT_TRUE(ReadSvgFile(Wide(folder.path() / "over.svg")).empty());
  EXPECT_TRUE(ReadSvgFile(u"").empty());

  struct Case {
    const char* name;
    std::int32_t width;
    const char* error;
  } const cases[] = {
      {"bom.svg", 7, ""},
      {"over.svg", 0, "This SVG is larger than 16 MB. Export a simpler file and import that."},
      {"empty.svg", 0, "The SVG file is empty or could not be read."},
      {"missing.svg", 0, "The SVG file was not found or is not a regular file."},
      {"folder.svg", 0, "The SVG file was not found or is not a regular file."},
      {"fifo.svg", 0, "The SVG file was not found or is not a regular file."},
  };
  for (const Case& c : cases) {
    const SvgImportInfo info = InspectSvgFile(Wide(folder.path() / c.name));
    EXPECT_EQ(info.error, c.error) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
  }
  EXPECT_EQ(InspectSvgFile(u"").error, "The SVG file was not found or is not a regular file.");
}

}  // namespace
}  // namespace rhv::media
