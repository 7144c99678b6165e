#include "platform/crash/crash_reporter_state.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/identity/app_identity.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;

std::string AppVariable(const char* suffix) {
  std::u16string name = ui::CurrentAppIdentity().appName;
  for (char16_t& unit : name)
    unit = UpperCaseUnit(unit);
  return NarrowText(name) + suffix;
}

// Facts and the log ring are process-wide; each test starts from empty ones.
class CrashReporterStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CrashReporterState& state = GetCrashReporterState();
    std::lock_guard lock(state.lock);
    state.facts.clear();
    state.recentLog.clear();
  }
  void TearDown() override {
    SetCrashAttachmentProvider({});
    SetCrashSectionProvider({});
  }
};

// A data folder, cache folder and temporary folder of the test's own, and no dialog switches.
class ConfigureCrashReporterTest : public CrashReporterStateTest {
 protected:
  testing::TempFolder folder_;
  ScopedEnvironment data_{AppVariable("_DATA_DIR"), (folder_.path() / "data").string()};
  ScopedEnvironment cache_{"XDG_CACHE_HOME", (folder_.path() / "cache").string()};
  ScopedEnvironment tmp_{"TMPDIR", folder_.path().string()};
  ScopedEnvironment testMode_{AppVariable("_UI_TEST_MODE"), std::nullopt};
  ScopedEnvironment dialog_{"CRL_CRASH_DIALOG", std::nullopt};
};

TEST_F(ConfigureCrashReporterTest, FillsDefaultsFromIdentityAndDataFolder) {
  CrashReporterConfig config;
  config.version = u"6.14.0.0";
  config.build = u"Sep 16 2026 12:34:21";
  ConfigureCrashReporter(config);

  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  EXPECT_TRUE(state.configured);
  EXPECT_EQ(state.productName, ui::CurrentAppIdentity().displayName);
  EXPECT_EQ(state.version, u"6.14.0.0");
  EXPECT_EQ(state.build, u"Sep 16 2026 12:34:21");
  EXPECT_EQ(state.helpLink, u"");
  EXPECT_EQ(state.crashFolder, WidenText((folder_.path() / "data" / "Crashes").string()));
  EXPECT_EQ(state.logPath, WidenText((folder_.path() / "data" / "startup.log").string()));
  EXPECT_TRUE(state.showDialog);
  EXPECT_EQ(state.crashSetsToKeep, 10u);
  EXPECT_EQ(state.uiThreadId, CurrentThreadId());
  EXPECT_NE(state.systemText.find(u"  OS: "), std::u16string::npos);
  EXPECT_GT(state.startTimeWall, 0);
  EXPECT_NE(state.startTimeSteady, 0);
}

TEST_F(ConfigureCrashReporterTest, SecondConfigurationReplacesValuesButKeepsStartTime) {
  ConfigureCrashReporter({});
  CrashReporterState& state = GetCrashReporterState();
  int64_t wall = 0;
  int64_t steady = 0;
  {
    std::lock_guard lock(state.lock);
    wall = state.startTimeWall;
    steady = state.startTimeSteady;
  }

  CrashReporterConfig config;
  config.productName = u"Bridge";
  config.crashFolder = folder_.path() / "elsewhere";
  config.logPath = folder_.path() / "bridge.log";
  config.showDialog = false;
  config.crashSetsToKeep = 3;
  std::thread([&] { ConfigureCrashReporter(config); }).join();

  std::lock_guard lock(state.lock);
  EXPECT_EQ(state.startTimeWall, wall);
  EXPECT_EQ(state.startTimeSteady, steady);
  EXPECT_EQ(state.productName, u"Bridge");
  EXPECT_EQ(state.crashFolder, WidenText((folder_.path() / "elsewhere").string()));
  EXPECT_EQ(state.logPath, WidenText((folder_.path() / "bridge.log").string()));
  EXPECT_FALSE(state.showDialog);
  EXPECT_EQ(state.crashSetsToKeep, 3u);
  EXPECT_NE(state.uiThreadId, CurrentThreadId());  // the other thread configured last
}

TEST_F(ConfigureCrashReporterTest, WithoutDataFolderCrashesGoToAPrivateTemporaryFolder) {
  testing::WriteText(folder_ / "file", "not a folder");
  ScopedEnvironment unusable(AppVariable("_DATA_DIR"), (folder_.path() / "file" / "data").string());
  ConfigureCrashReporter({});

  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  const fs::path expected = folder_.path() / ("Corlane-" + std::to_string(geteuid())) / "Crashes";
  EXPECT_EQ(state.crashFolder, WidenText(expected.string()));
  EXPECT_EQ(state.logPath, u"");
}

TEST_F(ConfigureCrashReporterTest, EnvironmentSwitchesTurnTheDialogOff) {
  struct Case {
    std::optional<std::string> testMode;
    std::optional<std::string> dialog;
    bool suppressed;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false}, {"1", std::nullopt, true}, {"11", std::nullopt, false},
      {"0", std::nullopt, false},          {std::nullopt, "0", true}, {std::nullopt, "00", false},
      {std::nullopt, "", false},           {"", "1", false},
  };
  for (const Case& c : cases) {
    ScopedEnvironment testMode(AppVariable("_UI_TEST_MODE"), c.testMode);
    ScopedEnvironment dialog("CRL_CRASH_DIALOG", c.dialog);
    EXPECT_EQ(CrashDialogSuppressed(), c.suppressed)
        << c.testMode.value_or("(unset)") << " " << c.dialog.value_or("(unset)");

    ConfigureCrashReporter({});
    CrashReporterState& state = GetCrashReporterState();
    std::lock_guard lock(state.lock);
    EXPECT_EQ(state.showDialog, !c.suppressed);
  }
}

TEST_F(CrashReporterStateTest, FactsKeepOrderReplaceByExactKeyAndStopAt32) {
  SetCrashFact(u"FFmpeg", u"5.1");
  SetCrashFact(u"ffmpeg", u"other key");
  SetCrashFact(u"FFmpeg", u"5.1.4");
  for (int i = 2; i < 32; ++i)
    SetCrashFact(u"key " + WidenText(std::to_string(i)), u"v");
  SetCrashFact(u"one too many", u"ignored");
  SetCrashFact(u"ffmpeg", u"replaced at the limit");

  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  ASSERT_EQ(state.facts.size(), 32u);
  EXPECT_EQ(state.facts[0].first, u"FFmpeg");
  EXPECT_EQ(state.facts[0].second, u"5.1.4");
  EXPECT_EQ(state.facts[1].second, u"replaced at the limit");
  EXPECT_EQ(state.facts[31].first, u"key 31");
  for (const auto& fact : state.facts)
    EXPECT_NE(fact.first, u"one too many");
}

TEST_F(CrashReporterStateTest, RecentLogKeepsTheLast48LinesUnchanged) {
  for (int i = 1; i <= 50; ++i)
    RecordCrashLogLine(u"line " + WidenText(std::to_string(i)));
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  ASSERT_EQ(state.recentLog.size(), 48u);
  EXPECT_EQ(state.recentLog.front(), u"line 3");
  EXPECT_EQ(state.recentLog.back(), u"line 50");
}

TEST_F(CrashReporterStateTest, ProvidersAreCalledReplacedAndRemoved) {
  EXPECT_TRUE(CollectCrashAttachments().empty());
  EXPECT_TRUE(CollectCrashSections().empty());

  SetCrashAttachmentProvider([] {
    return std::vector<CrashAttachment>{{"untitled.rhvproj", "{}"}, {"media.json", "[]"}};
  });
  SetCrashSectionProvider([] {
    return std::vector<CrashReportSection>{{u"Undo history", {u"1. Cut"}}};
  });
  ASSERT_EQ(CollectCrashAttachments().size(), 2u);
  EXPECT_EQ(CollectCrashAttachments()[1].name, "media.json");
  ASSERT_EQ(CollectCrashSections().size(), 1u);
  EXPECT_EQ(CollectCrashSections()[0].title, u"Undo history");

  SetCrashSectionProvider({});
  EXPECT_TRUE(CollectCrashSections().empty());
  EXPECT_EQ(CollectCrashAttachments().size(), 2u);
}

TEST_F(CrashReporterStateTest, ThrowingProvidersGiveEmptyLists) {
  SetCrashAttachmentProvider(
      []() -> std::vector<CrashAttachment> { throw std::runtime_error("project is gone"); });
  SetCrashSectionProvider([]() -> std::vector<CrashReportSection> { throw 42; });
  EXPECT_TRUE(CollectCrashAttachments().empty());
  EXPECT_TRUE(CollectCrashSections().empty());
}

TEST_F(CrashReporterStateTest, CollectingNeverWaitsForTheLock) {
  SetCrashSectionProvider([] { return std::vector<CrashReportSection>{{u"Title", {}}}; });
  // Another thread holds the lock (as a thread that crashed inside the reporter would).
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard held(state.lock);
  std::vector<CrashReportSection> sections;
  std::thread([&] { sections = CollectCrashSections(); }).join();
  EXPECT_EQ(sections.size(), 1u);
}

TEST_F(CrashReporterStateTest, CollectingWhileTheLockIsTakenSeesTheLatestProvider) {
  // The collecting thread starts before the provider is replaced and hears of it only through a
  // relaxed flag, which orders nothing: all it may rely on is how the provider itself is
  // published, since the lock it tries is taken.
  std::atomic<bool> go{false};
  std::vector<CrashReportSection> sections;
  std::thread collector([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!go.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline) {
    }
    sections = CollectCrashSections();
  });
  SetCrashSectionProvider([] { return std::vector<CrashReportSection>{{u"Latest", {}}}; });
  CrashReporterState& state = GetCrashReporterState();
  {
    std::lock_guard held(state.lock);
    go.store(true, std::memory_order_relaxed);
    collector.join();
  }
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].title, u"Latest");
}

TEST(TryClaimCrashReportTest, OneThreadClaimsOnce) {
  std::atomic<uint64_t> reporting{0};
  EXPECT_EQ(TryClaimCrashReport(reporting, 101), CrashClaim::Claimed);
  EXPECT_EQ(reporting.load(), 101u);
  EXPECT_EQ(TryClaimCrashReport(reporting, 101), CrashClaim::ClaimedByCaller);
  EXPECT_EQ(TryClaimCrashReport(reporting, 202), CrashClaim::ClaimedByOther);
  EXPECT_EQ(reporting.load(), 101u);
}

// The claim is never released, so the process-wide one is exercised in a child process.
TEST(ClaimCrashReportDeathTest, SameThreadGetsTrueThenFalse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const uint64_t self = CurrentThreadId();
        const bool first = ClaimCrashReport(self);
        const bool second = ClaimCrashReport(self);
        std::_Exit(first && !second ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CurrentThreadIdTest, DiffersBetweenThreadsAndIsNeverZero) {
  const uint64_t mine = CurrentThreadId();
  uint64_t other = 0;
  std::thread([&] { other = CurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, 0u);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, static_cast<uint64_t>(gettid()));
}

}  // namespace
}  // namespace crl::platform
