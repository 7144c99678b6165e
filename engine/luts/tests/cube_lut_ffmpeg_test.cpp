#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/luts/cube_lut_file.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"

// The tables this reader keeps must be the tables FFmpeg's LUT filters read from the same
// files: a picture of every lattice point goes through ffmpeg's lut3d (or lut1d) with nearest
// lookup, and each output pixel must be our row for that point.
namespace crl::color {
namespace {

constexpr int kPoints = 18;  // 255 / 17 = 15, so every lattice point is an exact 8-bit value

// Different in every channel, so that a row order or channel mix-up shows.
CubeLut::Entry Mapped(float r, float g, float b) {
  return {0.8f * r + 0.1f * g, 0.5f * b + 0.25f, 1.0f - r};
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.6e", static_cast<double>(value));
  return text;
}

// Written with a title, comments and explicit signs, the forms a reader most easily gets wrong.
std::string CubeText(bool is3D) {
  std::string text = "TITLE \"cross-check\"\n# made by the test\n";
  text += std::string(is3D ? "LUT_3D_SIZE " : "LUT_1D_SIZE ") + std::to_string(kPoints) + "\n";
  text += "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
  const int rows = is3D ? kPoints * kPoints * kPoints : kPoints;
  for (int i = 0; i < rows; ++i) {
    const float step = 1.0f / (kPoints - 1);
    const float r = static_cast<float>(i % kPoints) * step;
    const float g = is3D ? static_cast<float>(i / kPoints % kPoints) * step : r;
    const float b = is3D ? static_cast<float>(i / (kPoints * kPoints)) * step : r;
    const CubeLut::Entry out = Mapped(r, g, b);
    text += Number(out[0]) + " " + Number(out[1]) + " " + Number(out[2]) + "  # row\n";
  }
  return text;
}

std::string ReadBytes(const std::filesystem::path& path) {
  return crl::platform::testing::ReadText(path).value_or("");
}

TEST(CubeLutFfmpegTest, FfmpegReadsTheSameTables) {
  const crl::platform::testing::TempFolder folder;
  for (const bool is3D : {true, false}) {
    SCOPED_TRACE(is3D ? "3D" : "1D");
    const std::filesystem::path cube = folder.path() / (is3D ? "t3.cube" : "t1.cube");
    crl::platform::testing::WriteText(cube, CubeText(is3D));
    CubeLut lut;
    std::string error;
    ASSERT_TRUE(LoadCubeLutFile(cube.u16string(), &lut, &error)) << error;

    // One pixel per row: in 3D the pixel of row i sits at that row's lattice point; in 1D every
    // channel of pixel i is point i.
    const int pixels = static_cast<int>(lut.rows.size());
    std::string input;
    for (int i = 0; i < pixels; ++i) {
      const int r = i % kPoints;
      const int g = is3D ? i / kPoints % kPoints : r;
      const int b = is3D ? i / (kPoints * kPoints) : r;
      for (const int point : {r, g, b}) input.push_back(static_cast<char>(point * 15));
    }
    const std::filesystem::path in = folder.path() / "in.rgb";
    const std::filesystem::path out = folder.path() / "out.rgb";
    crl::platform::testing::WriteText(in, input);
    const std::string filter = std::string(is3D ? "lut3d" : "lut1d") + "=file=" + cube.string() +
                               ":interp=nearest";
    ASSERT_TRUE(rhv::media::testing::RunFfmpeg(
        {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(pixels) + "x1", "-i",
         in.string(), "-vf", filter, "-f", "rawvideo", "-pix_fmt", "rgb24", out.string()}));
    const std::string output = ReadBytes(out);
    ASSERT_EQ(output.size(), input.size());
    for (int i = 0; i < pixels; ++i) {
      const int r = i % kPoints;
      for (int c = 0; c < 3; ++c) {
        // In 1D each channel looks up its own point in its own column.
        const float ours = is3D ? lut.rows[i][c] : lut.rows[r][c];
        const int theirs = static_cast<unsigned char>(output[3 * i + c]);
        EXPECT_NEAR(theirs, ours * 255.0f, 1.0f) << "pixel " << i << " channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace crl::color
