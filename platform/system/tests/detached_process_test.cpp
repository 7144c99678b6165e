#include "platform/system/detached_process.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/system/process_spawn.h"
#include "platform/system/tests/test_support.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using namespace std::chrono_literals;

TEST(StartDetachedProcessTest, ReportsTheVerdictOfAProgramThatEndsInTime) {
  const struct {
    const char* name;
    std::vector<std::string> argv;
    bool started;
    std::optional<int> exitCode;
  } cases[] = {
      {"success, found on PATH", {"sh", "-c", "exit 0"}, true, 0},
      {"failure code", {"/bin/sh", "-c", "exit 4"}, true, 4},
      {"missing program", {"no-such-program-crl"}, false, std::nullopt},
      {"missing path", {"/no/such/program"}, false, std::nullopt},
      {"nothing to start", {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const DetachedStart start = StartDetachedProcess(c.argv, 10s);
    EXPECT_EQ(start.started, c.started) << c.name;
    EXPECT_EQ(start.exitCode, c.exitCode) << c.name;
  }
}

TEST(StartDetachedProcessTest, PassesEveryArgumentSeparately) {
  testing::TempFolder temp;
  const auto file = temp.path() / "args.txt";
  const DetachedStart start = StartDetachedProcess(
      {"/bin/sh", "-c", "printf '[%s]' \"$@\" > \"$0\"", file.string(), "a b", "c\"d", "--x"}, 10s);
  ASSERT_EQ(start.exitCode, 0);
  EXPECT_EQ(testing::ReadFile(file), "[a b][c\"d][--x]");
}

TEST(StartDetachedProcessTest, AProgramStillRunningLeadsItsOwnSessionAndIsReapedLater) {
  const DetachedStart start = StartDetachedProcess({"/bin/sleep", "30"}, 50ms);
  ASSERT_TRUE(start.started);
  EXPECT_FALSE(start.exitCode.has_value());
  EXPECT_EQ(::getsid(start.pid), start.pid);
  ::kill(start.pid, SIGKILL);
  EXPECT_TRUE(testing::WaitForProcessEnd(start.pid, 5s));
}

TEST(FindProgramOnPathTest, SearchesThePathFoldersInOrder) {
  testing::TempFolder temp;
  const auto first = temp.path() / "first";
  const auto second = temp.path() / "second";
  testing::WriteFile(first / "tool", "");  // not executable: skipped
  testing::WriteFile(second / "tool", "#!/bin/sh\n");
  std::filesystem::permissions(second / "tool", std::filesystem::perms::owner_all);
  testing::ScopedEnvironment path("PATH", (first.string() + ":" + second.string()).c_str());
  EXPECT_EQ(FindProgramOnPath("tool"), second / "tool");
  EXPECT_EQ(FindProgramOnPath("absent"), std::filesystem::path());
  EXPECT_EQ(FindProgramOnPath((second / "tool").string()), second / "tool");
  EXPECT_EQ(FindProgramOnPath((first / "tool").string()), std::filesystem::path());
}

}  // namespace
}  // namespace crl::platform
