#include "engine/luts/cube_lut_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace crl::color {
namespace {

// A table text of `rows` identity-ish rows after a size line.
std::string TableText(const std::string& sizeLine, int rows) {
  std::string text = sizeLine + "\n";
  for (int i = 0; i < rows; ++i) text += "0 0.5 1\n";
  return text;
}

TEST(CubeLutFileTest, ParsesOrRefusesEachTextWithTheRightMessage) {
  const std::string incomplete =
      "The LUT must contain one complete 1D or cubic 3D table with a valid domain.";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: the text loads
  };
  const std::vector<Case> cases = {
      {"3D size 2 with eight rows", TableText("LUT_3D_SIZE 2", 8), ""},
      {"3D size 2 with seven rows", TableText("LUT_3D_SIZE 2", 7), incomplete},
      {"3D size 2 with nine rows", TableText("LUT_3D_SIZE 2", 9),
       "Line 10: The LUT contains more rows than its declared size."},
      {"1D size 3 with three rows", TableText("LUT_1D_SIZE 3", 3), ""},
      {"size 65", TableText("LUT_3D_SIZE 65", 8),
       "Line 1: LUT size must appear once and be from 2 through 64."},
      {"size 1", TableText("LUT_3D_SIZE 1", 1),
       "Line 1: LUT size must appear once and be from 2 through 64."},
      {"size 33.0", TableText("LUT_3D_SIZE 33.0", 8),
       "Line 1: LUT size must appear once and be from 2 through 64."},
      {"size +33", TableText("LUT_3D_SIZE +33", 8),
       "Line 1: LUT size must appear once and be from 2 through 64."},
      {"size beyond 32 bits", TableText("LUT_3D_SIZE 4294967298", 8),
       "Line 1: LUT size must appear once and be from 2 through 64."},
      {"second size line", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n",
       "Line 2: LUT size must appear once and be from 2 through 64."},
      {"domain after the first row", "LUT_3D_SIZE 2\n0 0 0\nDOMAIN_MIN 0 0 0\n",
       "Line 3: DOMAIN_MIN must contain three finite values before LUT rows."},
      {"repeated domain maximum", "DOMAIN_MAX 1 1 1\nDOMAIN_MAX 1 1 1\n",
       "Line 2: DOMAIN_MAX must contain three finite values before LUT rows."},
      {"domain of two values", "DOMAIN_MAX 1 1\n",
       "Line 1: DOMAIN_MAX must contain three finite values before LUT rows."},
      {"flat blue domain", "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 0\n" + TableText("LUT_3D_SIZE 2", 8),
       incomplete},
      {"domain from -1 to 2", "DOMAIN_MIN -1 -1 -1\nDOMAIN_MAX 2 2 2\n" + TableText("LUT_3D_SIZE 2", 8),
       ""},
      {"title holding a hash", "TITLE \"a # b\"\n", "Line 1: TITLE must be quoted."},
      {"title without quotes", "TITLE plain\n", "Line 1: TITLE must be quoted."},
      {"lone quote title", "TITLE \"\n", "Line 1: TITLE must be quoted."},
      {"titles anywhere", "TITLE \"a\"\n" + TableText("LUT_1D_SIZE 2", 2) + "TITLE \"b\"\n", ""},
      {"row before the size", "0 0 0\nLUT_3D_SIZE 2\n", "Line 1: A LUT size must precede data rows."},
      {"other keyword after the size", "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"other keyword before the size", "LUT_3D_INPUT_RANGE 0 1\n",
       "Line 1: A LUT size must precede data rows."},
      {"keyword glued to its value", "LUT_3D_SIZE2\n", "Line 1: A LUT size must precede data rows."},
      {"commas", "LUT_1D_SIZE 2\n1,2,3\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"four values", "LUT_1D_SIZE 2\n1 2 3 4\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"hex float", "LUT_1D_SIZE 2\n0x1p0 0 0\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"infinity", "LUT_1D_SIZE 2\ninf 0 0\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"beyond a float", "LUT_1D_SIZE 2\n1e39 0 0\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"plus then minus", "LUT_1D_SIZE 2\n+-1 0 0\n",
       "Line 2: A LUT row must contain exactly three finite values."},
      {"signs, exponents and tiny values",
       "LUT_1D_SIZE 2\n+1 1e-3 -0.5\n1e-50 .5 5.\n", ""},
      {"comments and blank lines", "# head\n\n  LUT_1D_SIZE 2 # size\n0 0 0\n\t\n1 1 1 # last\n",
       ""},
      {"nothing at all", "", incomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CubeLut lut;
    lut.size = 7;  // a failure must leave the destination as it was
    std::string error;
    const bool loaded = ParseCubeLut(c.text, &lut, &error);
    EXPECT_EQ(loaded, c.error.empty());
    EXPECT_EQ(error, c.error);
    if (!loaded) {
      EXPECT_EQ(lut.size, 7);
    }
  }
}

TEST(CubeLutFileTest, KeepsKindSizeDomainAndRowsInFileOrder) {
  CubeLut lut;
  ASSERT_TRUE(ParseCubeLut("LUT_1D_SIZE 2\nDOMAIN_MIN 0 -1 0\nDOMAIN_MAX 1 2 3\n"
                           "0.25 0.5 +0.75\n1 2e-1 3\n",
                           &lut, nullptr));
  EXPECT_FALSE(lut.is3D);
  EXPECT_EQ(lut.size, 2);
  EXPECT_EQ(lut.domainMin, (std::array<float, 3>{0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(lut.domainMax, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  ASSERT_EQ(lut.rows.size(), 2u);
  EXPECT_EQ(lut.rows[0], (CubeLut::Entry{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(lut.rows[1], (CubeLut::Entry{1.0f, 0.2f, 3.0f}));
}

TEST(CubeLutFileTest, EveryLineBreakCountsOneLine) {
  for (const std::string newline : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(newline == "\r" ? "CR" : newline == "\n" ? "LF" : "CR LF");
    const std::string text = "# one" + newline + newline + "LUT_1D_SIZE 2" + newline + "0 0 0" +
                             newline + "bad" + newline;
    std::string error;
    EXPECT_FALSE(ParseCubeLut(text, nullptr, &error));
    EXPECT_EQ(error, "No LUT destination was provided.");
    CubeLut lut;
    EXPECT_FALSE(ParseCubeLut(text, &lut, &error));
    EXPECT_EQ(error, "Line 5: A LUT row must contain exactly three finite values.");
  }
}

TEST(CubeLutFileTest, LoadsOnlyRegularFilesWithinTheLimit) {
  const crl::platform::testing::TempFolder folder;
  const std::filesystem::path good = folder.path() / "good.cube";
  crl::platform::testing::WriteText(good, TableText("LUT_3D_SIZE 2", 8));
  const std::filesystem::path broken = folder.path() / "broken.cube";
  crl::platform::testing::WriteText(broken, TableText("LUT_3D_SIZE 2", 9));
  const std::filesystem::path fifo = folder.path() / "fifo.cube";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Sparse, so the test writes nothing: the size alone must refuse it.
  const std::filesystem::path huge = folder.path() / "huge.cube";
  {
    const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kMaxCubeLutFileBytes + 1)), 0);
    close(fd);
  }
  struct Case {
    std::filesystem::path path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {good, ""},
      {broken, "Line 10: The LUT contains more rows than its declared size."},
      {"", "No LUT file was selected."},
      {folder.path() / "absent.cube", "The LUT file could not be opened."},
      {fifo, "The LUT path is not a file."},
      {"/dev/zero", "The LUT path is not a file."},
      {folder.path(), "The LUT path is not a file."},
      {huge, "The LUT file is larger than 64 MiB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    CubeLut lut;
    std::string error;
    EXPECT_EQ(LoadCubeLutFile(c.path.u16string(), &lut, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lut.size, c.error.empty() ? 2 : 0);
  }
}

}  // namespace
}  // namespace crl::color
