// Debian's librsvg2-tests fixtures: W3C SVG 1.1 files with reference pictures, and files that
// once crashed or hung renderers.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/svg_media/svg_import.h"
#include "graphics/svg_media/svg_raster_worker.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

const std::filesystem::path kFixtures = "/usr/libexec/installed-tests/RSVG/fixtures";

std::u16string WidePath(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

// The reference picture as premultiplied BGRA, or empty when it cannot be read.
std::vector<std::uint8_t> ReadReference(const std::filesystem::path& path, std::int32_t& width,
                                        std::int32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
  width = static_cast<std::int32_t>(image.width);
  height = static_cast<std::int32_t>(image.height);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * pixels[i + 3] + 127) / 255);
  }
  return pixels;
}

std::vector<std::filesystem::path> SvgFilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(SvgReferenceFixturesTest, EveryFixtureImportsOrIsRefusedAndDraws) {
  ASSERT_TRUE(std::filesystem::is_directory(kFixtures)) << "librsvg2-tests is not installed";
  std::size_t imported = 0;
  for (const std::filesystem::path& file : SvgFilesUnder(kFixtures)) {
    SvgInspection inspection = InspectSvgDocument(ReadSvgFile(WidePath(file)));
    if (inspection.picture == nullptr) {
      EXPECT_FALSE(inspection.error.empty()) << file;
      continue;
    }
    ++imported;
    // Small rasters keep the sweep quick; the geometry runs through every code path regardless.
    const RasterFrame frame = RasterizeSvg(std::move(inspection), 32, 0);
    EXPECT_TRUE(frame.Usable()) << file << ": " << frame.error;
  }
  EXPECT_GT(imported, 500u);
}

// Pictures made only of what the parser and rasteriser support (paths, shapes, transforms,
// strokes, pad gradients, class rules), apart from the suite's text label.
constexpr const char* kSupportedReferences[] = {
    "paths-data-01-t",      "paths-data-04-t",      "paths-data-06-t",   "paths-data-12-t",
    "paths-data-15-t",      "coords-trans-01-b",    "coords-trans-05-t", "coords-trans-08-t",
    "painting-stroke-06-t", "painting-stroke-09-t", "shapes-intro-01-t", "pservers-grad-22-b",
    "styling-css-03-b",
};

TEST(SvgReferenceFixturesTest, SupportedPicturesAgreeWithTheirReferences) {
  const std::filesystem::path folder = kFixtures / "reftests" / "svg1.1";
  for (const char* name : kSupportedReferences) {
    const std::filesystem::path file = folder / (std::string(name) + ".svg");
    std::int32_t width = 0, height = 0;
    const std::vector<std::uint8_t> expected =
        ReadReference(folder / (std::string(name) + "-ref.png"), width, height);
    ASSERT_FALSE(expected.empty()) << name;
    const RasterFrame frame = RasterizeSvgFile(WidePath(file), width, height);
    ASSERT_TRUE(frame.Usable()) << name << ": " << frame.error;
    ASSERT_EQ(frame.pixels->size(), expected.size()) << name;
    double difference = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      difference += std::abs(int{expected[i]} - int{(*frame.pixels)[i]});
    }
    // Mean difference per byte: anti-aliasing and the missing label stay well below this.
    EXPECT_LT(difference / static_cast<double>(expected.size()), 2.5) << name;
  }
}

}  // namespace
}  // namespace rhv::media
