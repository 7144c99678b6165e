#include "platform/writers/log_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/crash/crash_reporter_state.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

uint64_t SteadyMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The log text with each line's stamp replaced by "#", and the stamps in order.
struct StampedText {
  std::string text;
  std::vector<uint64_t> stamps;
};
StampedText SplitStamps(const std::string& log) {
  StampedText out;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    const std::size_t close = log.find(']', at);
    if (log[at] == '[' && close != std::string::npos && close > at + 1 && close < end) {
      const std::string digits = log.substr(at + 1, close - at - 1);
      if (digits.find_first_not_of("0123456789") == std::string::npos) {
        out.stamps.push_back(std::stoull(digits));
        out.text += "[#";
        at = close;
      }
    }
    const std::size_t next = end == std::string::npos ? log.size() : end + 2;
    out.text += log.substr(at, next - at);
    at = next;
  }
  return out;
}

std::string StampedLog(const fs::path& log) {
  return SplitStamps(testing::ReadText(log).value_or("(missing)")).text;
}

std::u16string LastRecentLogLine() {
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  return state.recentLog.empty() ? std::u16string() : state.recentLog.back();
}

TEST(FormatLogLineTest, StampsAndEndsEachLineWithCrLf) {
  struct Case {
    uint64_t milliseconds;
    std::u16string line;
    std::string expected;
  };
  const Case cases[] = {
      {1234, u"RHV starting", "[1234] RHV starting\r\n"},
      {0, u"", "[0] \r\n"},
      {18446744073709551615ull, u"x", "[18446744073709551615] x\r\n"},
      {5, u"two\nlines", "[5] two\r\nlines\r\n"},
      {5, std::u16string(u"cut\0here", 8), "[5] cut\r\n"},
      {7, u"Gr\u00fc\u00dfe \U0001F3AC",
       "[7] Gr\xc3\xbc\xc3\x9f"
       "e \xf0\x9f\x8e\xac\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogLine(c.milliseconds, c.line), c.expected) << c.expected;
  }
}

TEST(LogWriterTest, WritesStampedLinesInOrder) {
  testing::TempFolder folder;
  const fs::path log = folder / "startup.log";
  const uint64_t before = SteadyMilliseconds();
  {
    LogWriter writer;
    writer.SetPath(log);
    writer.Write(u"RHV starting");
    writer.Write(u"settings loaded");
  }
  const uint64_t after = SteadyMilliseconds();

  const StampedText logText = SplitStamps(testing::ReadText(log).value_or(""));
  EXPECT_EQ(logText.text, "[#] RHV starting\r\n[#] settings loaded\r\n");
  ASSERT_EQ(logText.stamps.size(), 2u);
  EXPECT_GE(logText.stamps[0], before);
  EXPECT_LE(logText.stamps[0], logText.stamps[1]);
  EXPECT_LE(logText.stamps[1], after);
}

TEST(LogWriterTest, LinesBeforeThePathWaitForIt) {
  testing::TempFolder folder;
  const fs::path log = folder / "startup.log";
  {
    LogWriter writer;
    writer.Write(u"first");
    writer.Write(u"second");
    writer.SetPath(log);
    writer.Write(u"third");
  }
  EXPECT_EQ(StampedLog(log), "[#] first\r\n[#] second\r\n[#] third\r\n");
}

TEST(LogWriterTest, AppendsToAnExistingLog) {
  testing::TempFolder folder;
  const fs::path log = folder / "startup.log";
  testing::WriteText(log, "[1] earlier run\r\n");
  {
    LogWriter writer;
    writer.SetPath(log);
    writer.Write(u"this run");
  }
  EXPECT_EQ(StampedLog(log), "[#] earlier run\r\n[#] this run\r\n");
}

TEST(LogWriterTest, UnwritableBatchIsLostAndLaterBatchesStillArrive) {
  testing::TempFolder folder;
  fs::create_directory(folder / "a-folder");
  const fs::path log = folder / "startup.log";
  {
    LogWriter writer;
    writer.SetPath(folder / "a-folder");
    writer.Write(u"lost");
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a-folder"});
  {
    LogWriter writer;
    writer.SetPath(folder / "missing" / "startup.log");
    writer.Write(u"lost too");
  }
  {
    LogWriter writer;
    writer.SetPath(log);
    writer.Write(u"kept");
  }
  EXPECT_EQ(StampedLog(log), "[#] kept\r\n");
}

TEST(LogWriterTest, EveryLineEntersTheCrashReportersRing) {
  testing::TempFolder folder;
  LogWriter writer;
  writer.Write(u"no path yet");
  EXPECT_EQ(LastRecentLogLine(), u"no path yet");
  writer.SetPath(folder / "startup.log");
  writer.Write(u"with a path");
  EXPECT_EQ(LastRecentLogLine(), u"with a path");
}

TEST(LogWriterTest, WithoutAPathQueuedLinesAreDroppedAtTheEnd) {
  testing::TempFolder folder;
  {
    LogWriter writer;
    writer.Write(u"nowhere to go");
  }
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace crl::platform
