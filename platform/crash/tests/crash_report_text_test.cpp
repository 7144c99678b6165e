#include "platform/crash/crash_report_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash/crash_reporter_state.h"
#include "platform/crash/testing/scoped_crash_reporter_state.h"
#include "platform/identity/app_identity.h"
#include "platform/identity/theme_id.h"
#include "platform/language/ui_language.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/text_pattern.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;

std::string Utf8(const std::u16string& text) {
  return NarrowText(text);
}

std::vector<std::string> Lines(const std::u16string& text) {
  std::vector<std::string> lines;
  std::string utf8 = Utf8(text);
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t end = utf8.find('\n', start);
    lines.push_back(utf8.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool HasLine(const std::u16string& text, const std::string& line) {
  for (const std::string& candidate : Lines(text)) {
    if (candidate == line) return true;
  }
  return false;
}

bool HasLineStartingWith(const std::u16string& text, const std::string& start) {
  for (const std::string& candidate : Lines(text)) {
    if (candidate.starts_with(start)) return true;
  }
  return false;
}

std::string UpperAppName() {
  std::u16string name = ui::CurrentAppIdentity().appName;
  for (char16_t& unit : name)
    unit = UpperCaseUnit(unit);
  return NarrowText(name);
}

// The reporter state is process-wide: each test sets the fields it needs and gets the previous
// ones back afterwards.
class CrashReportTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string crashFolder = WidenText((folder_.path() / "data" / "Crashes").string());
    Set([&](CrashReporterState& state) {
      state.productName = u"Movie";
      state.version = u"6.14.0.0";
      state.build = u"Sep 16 2026 12:34:21";
      state.helpLink.clear();
      state.crashFolder = crashFolder;
      state.logPath.clear();
      state.systemText = u"  OS: Debian GNU/Linux 12 6.1.0\n";
      state.configured = true;
      state.startTimeWall = 0;
      state.startTimeSteady = 0;
      state.facts.clear();
      state.recentLog.clear();
    });
  }

  template <typename Change>
  static void Set(Change change) {
    testing::ScopedCrashReporterState::Set(change);
  }

  testing::TempFolder folder_;
  ScopedEnvironment timeZone_{"TZ", "UTC"};
  testing::ScopedCrashReporterState saved_;
};

CrashDetails SampleCrash() {
  CrashDetails details;
  details.kind = u"Access violation";
  details.details = u"writing address 0x0000000000000000";
  details.location = u"editor!Crash()+0x10  [crash.cpp:12]";
  details.threadId = 4242;
  return details;
}

TEST_F(CrashReportTextTest, HeadingsAndLabelsComeInTheirOrder) {
  Set([](CrashReporterState& state) {
    state.logPath = u"/data/startup.log";
    state.helpLink = u"https://example.org/help";
    state.facts = {{u"FFmpeg", u"5.1.4"}};
    state.recentLog = {u"[12] RHV starting"};
  });
  SetCrashSectionProvider([] {
    return std::vector<CrashReportSection>{{u"Undo history", {u"1. Cut"}}};
  });
  CrashDetails details = SampleCrash();
  details.stackFrames = {u"editor!Crash()+0x10  [crash.cpp:12]", u"editor!main+0x20"};
  details.modules = {u"editor  base 0x0000000000400000 size 0x1000 timestamp 0x00000000"};
  details.companionFiles = {u"/data/Crashes/rhv-crash-1.dmp"};

  const std::u16string text = CrashReportText(details, u"/data/Crashes/rhv-crash-1.log", false);
  // Each line reduced to its label, or kept whole when it is a heading or fixed text.
  std::vector<std::string> shape;
  for (const std::string& line : Lines(text)) {
    const std::size_t colon = line.find(": ");
    shape.push_back(colon == std::string::npos ? line : line.substr(0, colon));
  }
  std::vector<std::string> expected = {
      "Movie crash report",
      "==================",
      "Product",
      "Build",
      "Framework",
      "Platform",
      "Session",
      "Process",
      "Report",
      "Minidump",
      "Log",
      "",
      "Exception",
      "  Kind",
      "  Details",
      "  Location",
      "",
      "Stack",
      "   0  editor!Crash()+0x10  [crash.cpp:12]",
      "   1  editor!main+0x20",
      "",
      "Modules",
      "  editor  base 0x0000000000400000 size 0x1000 timestamp 0x00000000",
      "",
      "System",
      "  OS",
      "",
      "Configuration",
      "  Executable",
      "  Data directory",
      "  Settings",
      "  UI language",
      "  Theme",
      "  Command line",
  };
  // Environment lines depend on the test run's environment; the facts follow them.
  std::size_t at = expected.size();
  ASSERT_GE(shape.size(), at);
  EXPECT_EQ(std::vector<std::string>(shape.begin(), shape.begin() + at), expected);
  while (at < shape.size() && shape[at] == "  Environment")
    ++at;
  const std::vector<std::string> rest = {
      "  FFmpeg", "",         "Undo history", "  1. Cut", "", "Recent log", "  [12] RHV starting",
      "",         "Get help",
  };
  EXPECT_EQ(std::vector<std::string>(shape.begin() + at, shape.end()), rest);

  EXPECT_TRUE(HasLine(text, "Product: Movie 6.14.0.0"));
  EXPECT_TRUE(HasLine(text, "Platform: Linux"));
  EXPECT_TRUE(HasLine(text, "Report: /data/Crashes/rhv-crash-1.log"));
  EXPECT_TRUE(HasLine(text, "  Kind: Access violation"));
  EXPECT_TRUE(HasLine(text, "  FFmpeg: 5.1.4"));
  EXPECT_TRUE(HasLine(text, "  Theme: " + ui::CurrentThemeId()));
  EXPECT_TRUE(HasLine(text, "Get help: https://example.org/help"));
  EXPECT_TRUE(HasLine(text, "  Data directory: " + (folder_.path() / "data").string()));
  EXPECT_TRUE(HasLine(text, "  Settings: " + (folder_.path() / "data").string() + "/" +
                                Utf8(ui::CurrentAppIdentity().settingsFileName)));
  EXPECT_EQ(text.back(), u'\n');
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
}

TEST_F(CrashReportTextTest, TitleIsUnderlinedToItsLength) {
  const std::u16string crash = CrashReportText({}, u"", false);
  const std::u16string diagnostics = CrashReportText({}, u"", true);
  EXPECT_EQ(Lines(crash)[1], std::string(18, '='));
  EXPECT_EQ(Lines(diagnostics)[0], "Movie diagnostics report");
  EXPECT_EQ(Lines(diagnostics)[1], std::string(24, '='));
}

TEST_F(CrashReportTextTest, EmptyVersionAndBuildLeaveNoBlanks) {
  Set([](CrashReporterState& state) {
    state.version.clear();
    state.build.clear();
  });
  const std::u16string text = CrashReportText({}, u"", false);
  EXPECT_TRUE(HasLine(text, "Product: Movie"));
  EXPECT_TRUE(HasLineStartingWith(text, "Build: ("));
  const std::string utf8 = Utf8(text);
  EXPECT_TRUE(testing::HasLineMatching(utf8, "Build: (Release, * #.#.#)") ||
              testing::HasLineMatching(utf8, "Build: (Debug, * #.#.#)"))
      << utf8;
}

TEST_F(CrashReportTextTest, SessionAndProcessLines) {
  Set([](CrashReporterState& state) {
    state.startTimeWall = 17'900'000'000'000'000;  // 2026-09-21 14:13:20 UTC
    state.startTimeSteady = 0;
    state.uiThreadId = 4242;
  });
  CrashDetails details = SampleCrash();
  details.onUiThread = true;
  const std::u16string text = CrashReportText(details, u"", false);
  const std::string utf8 = Utf8(text);
  EXPECT_TRUE(testing::HasLineMatching(
      utf8, "Session: started 2026-09-21 14:13:20, crashed #-#-# #:#:# (uptime #:#:#)"))
      << utf8;
  EXPECT_TRUE(testing::HasLineMatching(
      utf8, "Process: * (PID " + std::to_string(getpid()) + "), thread 4242 (UI thread)"))
      << utf8;
}

TEST_F(CrashReportTextTest, BeforeConfigurationTheTimeStandsAloneAndSystemIsNotCollected) {
  Set([](CrashReporterState& state) {
    state.configured = false;
    state.systemText.clear();
  });
  const std::u16string crash = CrashReportText({}, u"", false);
  const std::u16string diagnostics = CrashReportText({}, u"", true);
  EXPECT_TRUE(HasLineStartingWith(crash, "Crashed: 20"));
  EXPECT_TRUE(HasLineStartingWith(diagnostics, "Captured: 20"));
  EXPECT_FALSE(HasLineStartingWith(crash, "Session:"));
  EXPECT_NE(crash.find(u"\nSystem\n  (not collected)\n"), std::u16string::npos);
}

TEST_F(CrashReportTextTest, CompanionFilesAreLabelledByExactExtension) {
  CrashDetails details;
  details.companionFiles = {u"/c/a.dmp", u"/c/b.DMP", u"/c/c.txt"};
  const std::u16string text = CrashReportText(details, u"", false);
  EXPECT_TRUE(HasLine(text, "Minidump: /c/a.dmp"));
  EXPECT_TRUE(HasLine(text, "Companion: /c/b.DMP"));
  EXPECT_TRUE(HasLine(text, "Companion: /c/c.txt"));
}

TEST_F(CrashReportTextTest, StackNotesAndFrameNumbers) {
  CrashDetails details;
  const std::u16string empty = CrashReportText(details, u"", false);
  EXPECT_NE(empty.find(u"\nStack\n  (no frames captured)\n"), std::u16string::npos);
  EXPECT_EQ(empty.find(u"\nModules\n"), std::u16string::npos);

  for (int i = 0; i < 11; ++i)
    details.stackFrames.push_back(u"f" + WidenText(std::to_string(i)));
  const std::u16string text = CrashReportText(details, u"", false);
  EXPECT_TRUE(HasLine(text, "   0  f0"));
  EXPECT_TRUE(HasLine(text, "  10  f10"));
}

TEST_F(CrashReportTextTest, DiagnosticsFormLeavesOutTheCrashParts) {
  const fs::path log = folder_ / "startup.log";
  testing::WriteText(log, "from the file\n");
  Set([&](CrashReporterState& state) { state.logPath = WidenText(log.string()); });
  const std::u16string text = CrashReportText(SampleCrash(), u"/ignored.log", true);
  EXPECT_FALSE(HasLineStartingWith(text, "Report:"));
  EXPECT_EQ(text.find(u"\nException\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"\nStack\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\nRecent log\n  (nothing logged)\n"), std::u16string::npos);

  const std::u16string crash = CrashReportText(SampleCrash(), u"/r.log", false);
  EXPECT_NE(crash.find(u"\nRecent log\n  from the file\n"), std::u16string::npos);
}

TEST_F(CrashReportTextTest, AHeldLockGivesNotesInsteadOfWaiting) {
  const fs::path log = folder_ / "startup.log";
  testing::WriteText(log, "first\n\nthird\n");
  Set([&](CrashReporterState& state) {
    state.logPath = WidenText(log.string());
    state.facts = {{u"FFmpeg", u"5.1.4"}};
    state.recentLog = {u"from the ring"};
  });
  std::u16string text;
  {
    // As when the crashed thread held it.
    std::lock_guard held(GetCrashReporterState().lock);
    std::thread([&] { text = CrashReportText(SampleCrash(), u"/r.log", false); }).join();
  }
  EXPECT_TRUE(HasLine(text, "  (facts unavailable: the lock was held at the time of the crash)"));
  EXPECT_FALSE(HasLine(text, "  FFmpeg: 5.1.4"));
  EXPECT_NE(text.find(u"\nRecent log\n  first\n  \n  third\n"), std::u16string::npos);
}

TEST_F(CrashReportTextTest, SectionsAreClipped) {
  SetCrashSectionProvider([] {
    std::vector<CrashReportSection> sections;
    for (int s = 0; s < 10; ++s) {
      CrashReportSection section{u"Section " + WidenText(std::to_string(s)), {}};
      for (int l = 0; l < 100; ++l)
        section.lines.push_back(std::u16string(l == 0 ? 500 : 3, u'x'));
      sections.push_back(std::move(section));
    }
    sections[1].title.clear();
    sections[2].lines.clear();
    return sections;
  });
  const std::vector<CrashReportSection> sections = GatherReportSections();
  ASSERT_EQ(sections.size(), 8u);
  EXPECT_EQ(sections[0].lines.size(), 81u);
  EXPECT_EQ(sections[0].lines[0].size(), 400u);
  EXPECT_EQ(sections[0].lines[80], u"(20 more lines not shown)");

  const std::u16string text = CrashReportText({}, u"", false);
  EXPECT_NE(text.find(u"\nSection 0\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\nSection 2\n  (nothing to report)\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"\nSection 7\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"\nSection 8\n"), std::u16string::npos);
  EXPECT_TRUE(HasLine(text, "  (20 more lines not shown)"));
}

TEST_F(CrashReportTextTest, UiLanguageLineNamesARequestOnlyWhenItDiffers) {
  const std::u16string before = CurrentLanguageSetting();
  SetLanguageSetting(CurrentLanguage());
  const std::u16string exact = CrashReportText({}, u"", false);
  EXPECT_TRUE(HasLineStartingWith(exact, "  UI language: " + Utf8(CurrentLanguage())));
  EXPECT_FALSE(HasLineStartingWith(exact, "  UI language: " + Utf8(CurrentLanguage()) + " ("));

  SetLanguageSetting(u"auto");
  const std::u16string automatic = CrashReportText({}, u"", false);
  EXPECT_TRUE(HasLineStartingWith(
      automatic, "  UI language: " + Utf8(CurrentLanguage()) + " (requested auto)"));
  SetLanguageSetting(before);
}

TEST_F(CrashReportTextTest, EnvironmentListsOurVariablesButNeverTheLinkNonce) {
  const std::string ours = UpperAppName() + "_REPORT_TEST";
  ScopedEnvironment nonce("CRL_LINK_NONCE", "0123456789abcdef");
  ScopedEnvironment test("CRL_CRASH_TEST", "throw");
  ScopedEnvironment app(ours, "yes");
  ScopedEnvironment lower("crl_lower", "no");
  const std::vector<std::u16string> entries = ReportEnvironmentVariables();
  std::vector<std::string> names;
  for (const std::u16string& entry : entries)
    names.push_back(Utf8(entry));
  EXPECT_NE(std::find(names.begin(), names.end(), "CRL_CRASH_TEST=throw"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), ours + "=yes"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "crl_lower=no"), names.end());

  const std::u16string text = CrashReportText({}, u"", false);
  EXPECT_TRUE(HasLine(text, "  Environment: CRL_CRASH_TEST=throw"));
  EXPECT_EQ(text.find(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_EQ(text.find(u"CRL_LINK_NONCE"), std::u16string::npos);
}

TEST_F(CrashReportTextTest, DiagnosticsInputsCopyTheReporterFolders) {
  Set([](CrashReporterState& state) {
    state.logPath = u"/data/startup.log";
    state.uiThreadId = CurrentThreadId();
  });
  const DiagnosticsReportInputs inputs = BuildDiagnosticsReport();
  EXPECT_EQ(inputs.logPath, u"/data/startup.log");
  EXPECT_EQ(inputs.crashFolder, WidenText((folder_.path() / "data" / "Crashes").string()));
  EXPECT_EQ(Lines(inputs.reportText)[0], "Movie diagnostics report");
  EXPECT_TRUE(HasLineStartingWith(inputs.reportText, "Process: "));
  EXPECT_NE(inputs.reportText.find(u", thread " + WidenText(std::to_string(CurrentThreadId())) +
                                   u" (UI thread)\n"),
            std::u16string::npos);
}

TEST(ReportTimeTest, StampsInLocalTime) {
  struct Case {
    const char* zone;
    int64_t ticks;
    const char16_t* time;
    const char16_t* stamp;
  };
  // 2026-09-16 12:34:21 UTC.
  const int64_t ticks = 1'789'562'061LL * 10'000'000 + 9'999'999;
  const Case cases[] = {
      {"UTC", ticks, u"2026-09-16 12:34:21", u"20260916-123421"},
      {"UTC-2", ticks, u"2026-09-16 14:34:21", u"20260916-143421"},
      {"UTC", 0, u"1970-01-01 00:00:00", u"19700101-000000"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment zone("TZ", c.zone);
    tzset();
    EXPECT_EQ(FormatReportTime(c.ticks), c.time) << c.zone;
    EXPECT_EQ(FormatFileStamp(c.ticks), c.stamp) << c.zone;
  }
  tzset();
}

TEST(ExceptionCodeNameTest, NamesKnownCodesAndSpellsOutOthers) {
  EXPECT_EQ(ExceptionCodeName(0xC0000005), u"Access violation");
  EXPECT_EQ(ExceptionCodeName(0xC00000FD), u"Stack overflow");
  EXPECT_EQ(ExceptionCodeName(0xC0000094), u"Integer divide by zero");
  EXPECT_EQ(ExceptionCodeName(0x80000003), u"Breakpoint");
  EXPECT_EQ(ExceptionCodeName(0xE06D7363), u"C++ exception");
  EXPECT_EQ(ExceptionCodeName(0x0000BEEF), u"Exception 0x0000BEEF");
  EXPECT_EQ(ExceptionCodeName(0xC0000001), u"Exception 0xC0000001");
}

class ReadLogTailTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& bytes) {
    const fs::path path = folder_ / "log.txt";
    testing::WriteText(path, bytes);
    return path;
  }
  testing::TempFolder folder_;
};

TEST_F(ReadLogTailTest, WholeSmallFilesLoseCarriageReturnsAndTrailingLineFeeds) {
  EXPECT_EQ(ReadLogTail(Write("one\r\ntwo\r\n\r\n"), 6144), u"one\ntwo");
  EXPECT_EQ(ReadLogTail(Write("no line end"), 6144), u"no line end");
  EXPECT_EQ(ReadLogTail(Write("x"), 0), u"");
  EXPECT_EQ(ReadLogTail(Write(""), 6144), u"");
  EXPECT_EQ(ReadLogTail(folder_ / "missing.log", 6144), u"");
  EXPECT_EQ(ReadLogTail({}, 6144), u"");
}

TEST_F(ReadLogTailTest, ACutReadDropsItsPartialFirstLine) {
  std::string bytes;
  int line = 0;
  while (bytes.size() < 10000)
    bytes += "line " + std::to_string(line++) + "\n";
  bytes.resize(10000);
  const std::u16string tail = ReadLogTail(Write(bytes), 6144);
  const std::string expectedStart = bytes.substr(bytes.size() - 6144);
  const std::string afterFirstLine = expectedStart.substr(expectedStart.find('\n') + 1);
  EXPECT_EQ(Utf8(tail), afterFirstLine.substr(0, afterFirstLine.find_last_not_of('\n') + 1));

  EXPECT_EQ(ReadLogTail(Write(std::string(100, 'a')), 10), std::u16string(10, u'a'));
}

TEST_F(ReadLogTailTest, Utf16LittleEndianIsDecodedAndRealigned) {
  std::string bytes = "\xFF\xFE";
  for (const char c : std::string("ab\r\ncd\r\n")) {
    bytes += c;
    bytes += '\0';
  }
  EXPECT_EQ(ReadLogTail(Write(bytes), 6144), u"ab\ncd");

  // 30 bytes of text in 16-bit units; the last 11 and 13 start in the middle of a unit, the
  // last 20 on a unit's first byte.
  std::string units;
  for (const char c : std::string("line1\nline2\nxyz")) {
    units += c;
    units += '\0';
  }
  EXPECT_EQ(ReadLogTail(Write(units), 11), u"xyz");
  EXPECT_EQ(ReadLogTail(Write(units), 13), u"xyz");
  EXPECT_EQ(ReadLogTail(Write(units), 20), u"line2\nxyz");
}

TEST_F(ReadLogTailTest, AFifoIsRefusedWithoutBlocking) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadLogTail(fifo, 6144), u"");
}

}  // namespace
}  // namespace crl::platform
