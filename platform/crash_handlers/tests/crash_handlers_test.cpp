#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/crash/crash_report_text.h"
#include "platform/crash_handlers/crash_capture.h"
#include "platform/crash_handlers/tests/crash_child.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/text_pattern.h"

namespace crl::platform {
namespace {

using test::kBinary;

namespace fs = std::filesystem;

using test::ChildRun;
using test::RunCrashChild;


std::vector<fs::path> FilesEndingWith(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == extension &&
        entry.path().filename().string().find("-crash-") != std::string::npos)
      found.push_back(entry.path());
  }
  return found;
}

// The report without its carriage returns, and whether every line feed had one.
std::string ReportText(const fs::path& path, bool* crlf) {
  const std::string bytes = testing::ReadFile(path);
  std::string text;
  *crlf = !bytes.empty();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) *crlf = false;
    if (bytes[i] != '\r') text += bytes[i];
  }
  return text;
}

using testing::HasLineMatching;

// The Kind and Details lines of a report; an empty `details` pattern means no Details line.
void ExpectKindAndDetails(const std::string& report, const std::string& kind,
                          const std::string& details) {
  EXPECT_TRUE(HasLineMatching(report, "  Kind: " + kind)) << report;
  if (!details.empty()) {
    EXPECT_TRUE(HasLineMatching(report, "  Details: " + details)) << report;
  } else {
    EXPECT_FALSE(HasLineMatching(report, "  Details: *")) << report;
  }
}

std::string Describe(const ChildRun& run) {
  if (!run.finished) return "did not end in time";
  if (WIFSIGNALED(run.status)) return "ended by signal " + std::to_string(WTERMSIG(run.status));
  return "exited with " + std::to_string(WEXITSTATUS(run.status));
}

// The process ended by the signal, or for 0 with the crash exit code.
void ExpectEndedBy(const ChildRun& run, int signal) {
  if (signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << Describe(run) << "\n"
                                                                           << run.errors;
  } else {
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == kCrashExitCode)
        << Describe(run) << "\n"
        << run.errors;
  }
}

struct CrashCase {
  const char* scenario;
  const char* kind;
  const char* details;   // a pattern; empty: no Details line
  const char* function;  // one of ours that must stand in the stack with file and line
  int signal;            // 0: exit code 3
  std::vector<std::pair<std::string, std::string>> environment = {};
  bool uiThread = true;
  bool dialog = false;
};

const std::vector<std::pair<std::string, std::string>> kDialogOn = {{"CRL_CRASH_DIALOG", "1"}};

void PrintTo(const CrashCase& c, std::ostream* out) {
  *out << c.scenario;
}

class CrashChildTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashChildTest, WritesOneReportWithTheKindOurFramesAndTheExitStatus) {
  const CrashCase& c = GetParam();
  testing::TempFolder folder;
  const ChildRun run = RunCrashChild(c.scenario, folder.path(), c.environment);

  ASSERT_TRUE(run.finished) << run.errors;
  ExpectEndedBy(run, c.signal);

  const fs::path crashes = folder / "Crashes";
  const std::vector<fs::path> reports = FilesEndingWith(crashes, ".log");
  ASSERT_EQ(reports.size(), 1u) << run.errors;
  const std::vector<fs::path> dumps = FilesEndingWith(crashes, ".dmp");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].stem(), reports[0].stem());
  EXPECT_EQ(testing::ReadFile(dumps[0]).substr(0, 8), std::string("CRLDUMP\0", 8));

  bool crlf = false;
  const std::string report = ReportText(reports[0], &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(report.starts_with("Crash Test crash report\n=======================\n")) << report;
  ExpectKindAndDetails(report, c.kind, c.details);
  EXPECT_TRUE(HasLineMatching(report, "Minidump: " + dumps[0].string()));
  EXPECT_TRUE(HasLineMatching(report, "Report: " + reports[0].string()));
  EXPECT_TRUE(HasLineMatching(report, "  Location: *+0x%*")) << report;
  // Symbolised frames of our own code, with file and line.
  EXPECT_TRUE(HasLineMatching(
      report, std::string(" *#  ") + kBinary + "!*" + c.function + "*+0x%  [crash_child.cpp:#]"))
      << report;
  EXPECT_TRUE(HasLineMatching(report, std::string("  ") + kBinary +
                                          "  base 0x% size 0x% timestamp 0x% version #.#.#.# "
                                          "build-id ~"))
      << report;
  EXPECT_EQ(HasLineMatching(report, "Process: * (UI thread)"), c.uiThread) << report;
  EXPECT_TRUE(HasLineMatching(report, std::string("  Scenario: ") + c.scenario));
  EXPECT_TRUE(HasLineMatching(report, "  child started"));
  // A section provider that faulted is left out; the rest of the report stands.
  EXPECT_EQ(report.find("Never shown"), std::string::npos);

  EXPECT_NE(run.errors.find(std::string("Crash Test crashed: ") + c.kind), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("Crash report: " + reports[0].string() + "\n"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("dialog shown") != std::string::npos, c.dialog) << run.errors;
  // Every report here completes; time the dialog stays open does not count against it.
  EXPECT_EQ(run.errors.find("could not be completed in time"), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(folder / "core"));
}

const std::vector<std::pair<std::string, std::string>> WorkerCrashTest(const char* kind) {
  return {{"CRL_CRASH_TEST", kind},
          {"CRL_CRASH_TEST_THREAD", "worker"},
          {"CRL_CRASH_TEST_DELAY_MS", "0"}};
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayToCrash, CrashChildTest,
    ::testing::Values(
        CrashCase{"null-write", "Access violation", "writing address 0x0000000000000000",
                  "WriteThroughNull", SIGSEGV},
        CrashCase{"read-only-write", "Access violation", "writing address 0x%",
                  "WriteToReadOnlyPage", SIGSEGV},
        CrashCase{"stack-overflow", "Stack overflow", "*ing address 0x%", "Recurse", SIGSEGV},
        CrashCase{"abort", "abort() was called",
                  "a failed assertion or a runtime check ended the process", "AbortHere", SIGABRT},
        CrashCase{"pure-virtual", "Pure virtual function called",
                  "an object was used during its construction or destruction", "CallVirtual", 0},
        CrashCase{"throw-main", "Unhandled C++ exception (std::runtime_error)",
                  "thrown by the crash test", "ThrowFromHere", 0},
        CrashCase{"throw-worker",
                  "Unhandled C++ exception (std::runtime_error)",
                  "thrown by the crash test",
                  "ThrowFromHere",
                  0,
                  {},
                  false},
        CrashCase{"throw-other", "Unhandled C++ exception",
                  "the exception is not derived from std::exception", "ThrowInt", 0},
        CrashCase{"terminate", "std::terminate was called", "", "TerminateHere", 0},
        CrashCase{"divide-by-zero", "Integer divide by zero", "signal SIGFPE, code 1",
                  "DivideByZero", SIGFPE},
        // The application's section provider faults while the report is written: the report
        // is written without it.
        CrashCase{"crash-in-report", "Access violation", "writing address 0x0000000000000000",
                  "WriteThroughNull", SIGSEGV},
        // The dialog stays open longer than a report may take: no deadline is hit.
        CrashCase{"slow-dialog", "Access violation", "writing address 0x0000000000000000",
                  "WriteThroughNull", SIGSEGV, kDialogOn, true, true},
        // The dialog faults: the report stands and the process still ends by its signal.
        CrashCase{"fault-in-dialog", "Access violation", "writing address 0x0000000000000000",
                  "WriteThroughNull", SIGSEGV, kDialogOn, true, true},
        CrashCase{"two-threads",
                  "Access violation",
                  "writing address 0x0000000000000000",
                  "WriteThroughNull",
                  SIGSEGV,
                  {},
                  false}),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
      std::string name = info.param.scenario;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// Crash tests from the environment run on a worker, as asked, right away.
struct EnvironmentCase {
  const char* kind;
  const char* reportedKind;
  const char* details;
  int signal;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) {
  *out << c.kind;
}

class CrashTestFromEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(CrashTestFromEnvironment, CrashesAWorkerTheWayItNames) {
  const EnvironmentCase& c = GetParam();
  testing::TempFolder folder;
  const ChildRun run = RunCrashChild("environment", folder.path(), WorkerCrashTest(c.kind));
  ASSERT_TRUE(run.finished);
  ExpectEndedBy(run, c.signal);
  const std::vector<fs::path> reports = FilesEndingWith(folder / "Crashes", ".log");
  ASSERT_EQ(reports.size(), 1u) << run.errors;
  bool crlf = false;
  const std::string report = ReportText(reports[0], &crlf);
  ExpectKindAndDetails(report, c.reportedKind, c.details);
  EXPECT_FALSE(HasLineMatching(report, "Process: * (UI thread)"));
  EXPECT_NE(report.find(std::string("\n  Environment: CRL_CRASH_TEST=") + c.kind + "\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, CrashTestFromEnvironment,
    ::testing::Values(
        EnvironmentCase{"av", "Access violation", "writing address 0x0000000000000010", SIGSEGV},
        EnvironmentCase{"throw", "Unhandled C++ exception (std::runtime_error)",
                        "CRL_CRASH_TEST asked for an uncaught exception", 0},
        EnvironmentCase{"abort", "abort() was called",
                        "a failed assertion or a runtime check ended the process", SIGABRT},
        EnvironmentCase{"terminate", "std::terminate was called", "", 0},
        // The C library's own check fails and aborts.
        EnvironmentCase{"invalid", "abort() was called",
                        "a failed assertion or a runtime check ended the process", SIGABRT}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
      return std::string(info.param.kind);
    });

TEST(CrashTestOnTheUiThread, RunsAtTheLoopsFirstMessageOnceDue) {
  testing::TempFolder folder;
  const ChildRun run = RunCrashChild("ui-thread-test", folder.path(),
                                     {{"CRL_CRASH_TEST", "throw"},
                                      {"CRL_CRASH_TEST_THREAD", "ui"},
                                      {"CRL_CRASH_TEST_DELAY_MS", "0"}});
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == kCrashExitCode)
      << Describe(run) << run.errors;
  const std::vector<fs::path> reports = FilesEndingWith(folder / "Crashes", ".log");
  ASSERT_EQ(reports.size(), 1u) << run.errors;
  bool crlf = false;
  const std::string report = ReportText(reports[0], &crlf);
  EXPECT_TRUE(HasLineMatching(report, "Process: * (UI thread)")) << report;
  EXPECT_TRUE(HasLineMatching(report, "*OnUiThreadMessage*")) << report;
}

TEST(CrashReportDeadline, AReportStuckOnALockEndsTheProcessInTime) {
  testing::TempFolder folder;
  const auto started = std::chrono::steady_clock::now();
  const ChildRun run = RunCrashChild("stuck-report", folder.path());
  ASSERT_TRUE(run.finished);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) << Describe(run);
  EXPECT_NE(run.errors.find("The crash report could not be completed in time."), std::string::npos)
      << run.errors;
}

// Nobody reads standard error any more (the terminal or the agent that started the editor went
// first): the lines the report writes there must not end the process before its own ending.
struct ClosedErrorsCase {
  const char* scenario;
  int signal;  // 0: exit code 3
  std::size_t reports;
};

TEST(CrashWithStandardErrorClosed, EndsByItsOwnSignalOrExitCode) {
  const ClosedErrorsCase cases[] = {
      {"null-write", SIGSEGV, 1},
      {"throw-main", 0, 1},
      // Writes that the report could not be completed in time instead.
      {"stuck-report", SIGSEGV, 0},
  };
  for (const ClosedErrorsCase& c : cases) {
    SCOPED_TRACE(c.scenario);
    testing::TempFolder folder;
    const ChildRun run = RunCrashChild(c.scenario, folder.path(), {}, {.errorsClosed = true});
    ASSERT_TRUE(run.finished);
    ExpectEndedBy(run, c.signal);
    EXPECT_EQ(FilesEndingWith(folder / "Crashes", ".log").size(), c.reports);
  }
}

// The report's dump already holds what a core file would: a user whose limits allow core files
// must not find one beside every crash.
TEST(CrashCoreFile, NoneIsLeftWhereTheLimitAllowsOne) {
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed on this machine";
  testing::TempFolder folder;
  const ChildRun run = RunCrashChild("null-write", folder.path(), {}, {.allowCore = true});
  ASSERT_TRUE(run.finished);
  // The parent still sees the signal.
  ExpectEndedBy(run, SIGSEGV);
  EXPECT_EQ(run.coreLimitAtEnd, "0");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder.path(), error))
    EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
  EXPECT_EQ(FilesEndingWith(folder / "Crashes", ".dmp").size(), 1u);
}

TEST(InstallCrashReporterTwice, PrunesOnlyOnce) {
  testing::TempFolder folder;
  fs::create_directories(folder / "Crashes");
  for (const char* stem :
       {"rhv-crash-20200101-000000", "rhv-crash-20200102-000000", "rhv-crash-20200103-000000"})
    testing::WriteText(folder / "Crashes" / (std::string(stem) + ".log"), "old");
  const ChildRun run = RunCrashChild("install-twice", folder.path());
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << Describe(run) << run.errors;
  // Keep 2: the first installation pruned three sets to two; the two added after it stay.
  EXPECT_EQ(FilesEndingWith(folder / "Crashes", ".log").size(), 4u);
}

}  // namespace
}  // namespace crl::platform
