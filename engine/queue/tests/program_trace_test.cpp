#include "engine/queue/program_trace.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace rhv::engine {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream text(crl::platform::testing::ReadText(path).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path OnlyFile(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path());
  }
  return files.size() == 1 ? files[0] : std::filesystem::path();
}

TEST(ProgramTraceTest, WritesTheHeaderAndRowsUpToItsLimit) {
  static_assert(ProgramTrace::kMaxRows == 100000);
  const crl::platform::testing::TempFolder folder;
  ProgramTrace trace(folder.path().string(), 3);
  ProgramTraceRow row{};
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::int64_t>(i) - 1;
  for (int i = 0; i < 4; ++i) trace.Write(row);
  EXPECT_EQ(trace.rows(), 3u);
  const std::filesystem::path file = OnlyFile(folder.path());
  ASSERT_TRUE(file.filename().string().starts_with("program-"));
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("sequence,ticks,width,height,layers,player,"));
  EXPECT_TRUE(lines[0].ends_with(",seeks,decoded_frames"));
  EXPECT_EQ(lines[1].substr(0, 8), "-1,0,1,2");
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 34);
}

TEST(ProgramTraceTest, NeverWritesThroughALinkAndNeverTracesWithoutAFolder) {
  const crl::platform::testing::TempFolder folder;
  const std::filesystem::path target = folder.path() / "target.txt";
  crl::platform::testing::WriteText(target, "kept");
  const std::filesystem::path traces = folder.path() / "traces";
  std::filesystem::create_directory(traces);
  // Whatever number this trace gets, its name is a link.
  for (int i = 0; i < 64; ++i) {
    std::filesystem::create_symlink(target, traces / ("program-" + std::to_string(i) + ".csv"));
  }
  ProgramTrace linked(traces.string());
  linked.Write(ProgramTraceRow{});
  linked.Write(ProgramTraceRow{});
  EXPECT_EQ(crl::platform::testing::ReadText(target), "kept");

  ProgramTrace none("");
  none.Write(ProgramTraceRow{});
  EXPECT_EQ(none.rows(), 0u);
}

}  // namespace
}  // namespace rhv::engine
