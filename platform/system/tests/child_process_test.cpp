#include "platform/system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/tests/test_support.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using std::chrono_literals::operator""s;
using testing::TempFolder;
using testing::WaitForProcessEnd;

ChildProcessRequest Shell(const char* script) {
  ChildProcessRequest request;
  request.program = u"/bin/sh";
  request.arguments = {u"-c", WidenText(script)};
  return request;
}

// The process id a script printed on its first line.
pid_t FirstLinePid(const std::string& output) {
  pid_t pid = 0;
  std::from_chars(output.data(), output.data() + output.find('\n'), pid);
  return pid;
}

TEST(QuoteCommandLineArgumentTest, QuotesWhatWindowsSplittingWouldChange) {
  const struct {
    std::u16string text;
    std::u16string quoted;
  } cases[] = {
      {u"plain", u"plain"},
      {u"C:\\dir\\file.txt", u"C:\\dir\\file.txt"},
      {u"", u"\"\""},
      {u"a b", u"\"a b\""},
      {u"tab\there", u"\"tab\there\""},
      {u"line\nfeed", u"\"line\nfeed\""},
      {u"vertical\vtab", u"\"vertical\vtab\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"quote\"only", u"\"quote\\\"only\""},
      {u"C:\\my dir\\", u"\"C:\\my dir\\\\\""},
      {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},
      {u"back\\slash mid", u"\"back\\slash mid\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteCommandLineArgument(c.text), c.quoted) << NarrowText(c.text);
  }
}

TEST(RunChildProcessTest, NewRequestHasTheDocumentedLimits) {
  const ChildProcessRequest request;
  EXPECT_EQ(request.timeoutMs, 120000);
  EXPECT_EQ(request.outputLimit, 4194304u);
}

TEST(RunChildProcessTest, WhatCannotStartIsAClearFailure) {
  TempFolder temp;
  const auto notExecutable = temp.path() / "data.txt";
  testing::WriteFile(notExecutable, "#!/bin/sh\necho hi\n");
  ::chmod(notExecutable.c_str(), 0644);
  const struct {
    const char* name;
    std::u16string program;
    std::u16string workingDirectory;
  } cases[] = {
      {"empty program", u"", u""},
      {"missing program", u"/no/such/program", u""},
      {"a folder", WidenText(temp.path().string()), u""},
      {"not executable", WidenText(notExecutable.string()), u""},
      {"missing working folder", u"/bin/true", WidenText((temp.path() / "gone").string())},
  };
  for (const auto& c : cases) {
    ChildProcessRequest request;
    request.program = c.program;
    request.workingDirectory = c.workingDirectory;
    const ChildProcessResult result = RunChildProcess(request);
    EXPECT_FALSE(result.started) << c.name;
    EXPECT_EQ(result.exitCode, -1) << c.name;
    EXPECT_TRUE(result.output.empty()) << c.name;
  }
}

TEST(RunChildProcessTest, EachArgumentArrivesAsItIs) {
  ChildProcessRequest request = Shell("printf '[%s]' \"$@\"");
  request.arguments.insert(request.arguments.end(),
                           {u"sh", u"a b", u"", u"c\"d", u"\\x\\", u"$(echo no)", u"\u00e9"});
  const ChildProcessResult result = RunChildProcess(request);
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.output, "[a b][][c\"d][\\x\\][$(echo no)][\xc3\xa9]");
  EXPECT_EQ(result.exitCode, 0);
}

TEST(RunChildProcessTest, ReportsHowTheChildEnded) {
  const struct {
    const char* script;
    std::int32_t exitCode;
  } cases[] = {
      {"exit 0", 0},
      {"exit 7", 7},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    const ChildProcessResult result = RunChildProcess(Shell(c.script));
    EXPECT_TRUE(result.started) << c.script;
    EXPECT_FALSE(result.canceled || result.timedOut) << c.script;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
  }
}

TEST(RunChildProcessTest, CapturesOutputLargerThanThePipeBufferWhole) {
  ChildProcessRequest request;
  request.program = u"/usr/bin/head";
  request.arguments = {u"-c", u"1048576", u"/dev/zero"};
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output.size(), 1048576u);
  EXPECT_EQ(result.output.find_first_not_of('\0'), std::string::npos);
}

TEST(RunChildProcessTest, KeepsOnlyTheLimitButHandsOnEveryChunk) {
  ChildProcessRequest request = Shell("head -c 300000 /dev/zero | tr '\\0' x");
  request.outputLimit = 1000;
  std::size_t chunkBytes = 0;
  request.onOutputChunk = [&](const char*, std::size_t count) { chunkBytes += count; };
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_EQ(result.output, std::string(1000, 'x'));
  EXPECT_EQ(chunkBytes, 300000u);
}

TEST(RunChildProcessTest, StandardOutputCallbackTakesStandardOutputAlone) {
  ChildProcessRequest request = Shell("echo out; echo err >&2; head -c 2000000 /dev/zero");
  std::string standardOutput;
  request.onStandardOutput = [&](const char* bytes, std::size_t count) {
    standardOutput.append(bytes, count);
  };
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "err\n");
  ASSERT_EQ(standardOutput.size(), 4u + 2000000u);
  EXPECT_EQ(standardOutput.substr(0, 4), "out\n");
}

TEST(RunChildProcessTest, RunsInTheWorkingFolder) {
  TempFolder temp;
  ChildProcessRequest request;
  request.program = u"/bin/pwd";
  request.workingDirectory = WidenText(temp.path().string());
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_EQ(result.output, std::filesystem::canonical(temp.path()).string() + "\n");
}

TEST(RunChildProcessTest, TimeOutKillsAChildThatIgnoresTermAndItsChildren) {
  ChildProcessRequest request = Shell("trap '' TERM; sleep 30 & echo $!; wait");
  request.timeoutMs = 300;
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.canceled);
  EXPECT_EQ(result.exitCode, kChildExitTimedOut);
  const pid_t grandchild = FirstLinePid(result.output);
  ASSERT_GT(grandchild, 0) << result.output;
  EXPECT_TRUE(WaitForProcessEnd(grandchild, std::chrono::seconds(5)));
}

TEST(RunChildProcessTest, CancelEndsTheChildAndItsChildren) {
  ChildProcessRequest request = Shell("sleep 30 & echo $!; wait");
  bool printed = false;
  request.onOutputChunk = [&](const char*, std::size_t) { printed = true; };
  // Cancels once the grandchild's id is out, so the test can look for it afterwards.
  request.shouldCancel = [&] { return printed; };
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_TRUE(result.canceled);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, kChildExitCanceled);
  const pid_t grandchild = FirstLinePid(result.output);
  ASSERT_GT(grandchild, 0) << result.output;
  EXPECT_TRUE(WaitForProcessEnd(grandchild, std::chrono::seconds(5)));
}

TEST(RunChildProcessTest, CancelOnTheFirstPassStopsALongChild) {
  ChildProcessRequest request;
  request.program = u"/bin/sleep";
  request.arguments = {u"30"};
  request.timeoutMs = 0;
  request.shouldCancel = [] { return true; };
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.canceled);
  EXPECT_EQ(result.exitCode, kChildExitCanceled);
}

TEST(RunChildProcessTest, WhatTheChildLeftRunningInItsGroupEndsWithIt) {
  const ChildProcessResult result = RunChildProcess(Shell("sleep 30 & echo $!"));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.canceled || result.timedOut);
  const pid_t grandchild = FirstLinePid(result.output);
  ASSERT_GT(grandchild, 0) << result.output;
  EXPECT_TRUE(WaitForProcessEnd(grandchild, std::chrono::seconds(5)));
}

TEST(RunChildProcessTest, AnEscapedGrandchildHoldingThePipeDoesNotHoldTheRunner) {
  // The sleeper leaves the child's group for a session of its own before it reports its id, and
  // keeps the captured pipe open as its standard error.
  const ChildProcessResult result =
      RunChildProcess(Shell("setsid -f sh -c 'echo $$; exec sleep 30' | head -n 1"));
  EXPECT_EQ(result.exitCode, 0);
  const pid_t escaped = FirstLinePid(result.output);
  ASSERT_GT(escaped, 0) << result.output;
  EXPECT_FALSE(WaitForProcessEnd(escaped, std::chrono::milliseconds(0)))
      << "the escaped process should still be running";
  ::kill(escaped, SIGKILL);
  EXPECT_TRUE(WaitForProcessEnd(escaped, std::chrono::seconds(5)));
}

TEST(RunChildProcessTest, TheChildInheritsNeitherIgnoredSignalsNorStrayDescriptors) {
  // A caller that ignores SIGPIPE (the link does) must not pass that on: `yes` would then
  // complain about a broken pipe instead of ending quietly.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const int stray = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  const std::string script = "yes | head -c 4; test -e /proc/self/fd/" + std::to_string(stray) +
                             " && echo ' leaked' || echo ' clean'";
  const ChildProcessResult result = RunChildProcess(Shell(script.c_str()));
  ::close(stray);
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(result.output, "y\ny\n clean\n");
}

}  // namespace
}  // namespace crl::platform
