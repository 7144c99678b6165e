#include "platform/crash_files/diagnostics_package.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/crash_files/crash_files.h"
#include "platform/crash_files/tests/zip_contents.h"
#include "platform/identity/app_identity.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/text_pattern.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

using test::ZipContents;
using test::ZipNames;
using testing::WriteText;

constexpr char kCanceled[] = "Diagnostics package canceled.";

class DiagnosticsPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(crashFolder_);
    inputs_.reportText = u"Corlane diagnostics report\n\u00E9\n";
    inputs_.crashFolder = WidenText(crashFolder_.string());
  }

  // The package's error, or "" when it was written.
  std::string Write(const std::vector<DiagnosticsAttachment>& attachments = {},
                    const std::function<bool()>& cancel = {}) {
    std::u16string error = u"stale";
    const bool written = WriteDiagnosticsPackage(zip_, inputs_, attachments, &error, cancel);
    EXPECT_EQ(written, error.empty()) << NarrowText(error);
    return NarrowText(error);
  }

  testing::TempFolder folder_;
  fs::path crashFolder_ = folder_ / "Crashes";
  fs::path zip_ = folder_ / "package.zip";
  DiagnosticsReportInputs inputs_;
};

TEST_F(DiagnosticsPackageTest, HoldsReportReadmeLogCrashReportsAndAttachmentsInOrder) {
  const fs::path log = folder_ / "editor.log";
  std::string logBytes(kLogTailBytes + 10, 'x');
  logBytes.replace(0, 10, "0123456789");
  WriteText(log, logBytes);
  inputs_.logPath = WidenText(log.string());
  for (int day = 1; day <= 12; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "rhv-crash-202601%02d-000000", day);
    WriteText(crashFolder_ / (std::string(name) + ".log"), name);
    WriteText(crashFolder_ / (std::string(name) + ".dmp"), "dump");
  }
  WriteText(crashFolder_ / "rhv-crash-20260201-000000.zip", "zip");
  WriteText(crashFolder_ / "startup.log", "not a crash report");
  fs::create_directories(crashFolder_ / "zz-crash-folder.log");

  ASSERT_EQ(Write({{"project.rhvproj", "{}"}, {"media.json", "[]"}}), "");
  const auto members = ZipContents(zip_);
  std::vector<std::string> names;
  for (const auto& member : members)
    names.push_back(member.first);
  std::vector<std::string> expected = {"diagnostics.txt", "README.txt", "logs/startup.log"};
  for (int day = 12; day >= 3; --day) {
    char name[80];
    std::snprintf(name, sizeof name, "earlier/rhv-crash-202601%02d-000000.log", day);
    expected.push_back(name);
  }
  expected.push_back("project/project.rhvproj");
  expected.push_back("project/media.json");
  EXPECT_EQ(names, expected);
  ASSERT_EQ(members.size(), expected.size());
  EXPECT_EQ(members[0].second, "Corlane diagnostics report\n\xC3\xA9\n");
  EXPECT_EQ(members[1].second.size(), 397u);
  EXPECT_TRUE(members[1].second.starts_with("Diagnostics package saved by the user."));
  EXPECT_EQ(members[2].second, std::string(kLogTailBytes, 'x'));
  EXPECT_EQ(members[3].second, "rhv-crash-20260112-000000");
  EXPECT_EQ(members[14].second, "[]");
  EXPECT_EQ(testing::RunTool({"unzip", "-tqq", zip_.string()}).exit_code, 0);
}

TEST_F(DiagnosticsPackageTest, LogEntryDependsOnTheLogPath) {
  inputs_.crashFolder.clear();
  ASSERT_EQ(Write(), "");
  EXPECT_EQ(ZipNames(zip_), (std::vector<std::string>{"diagnostics.txt", "README.txt"}));

  inputs_.logPath = WidenText((folder_ / "missing.log").string());
  ASSERT_EQ(Write(), "");
  const auto members = ZipContents(zip_);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[2].first, "logs/unavailable.txt");
  EXPECT_EQ(members[2].second, "The application log could not be read.\n");
}

TEST_F(DiagnosticsPackageTest, RefusesBadAttachmentsWithTheirSentences) {
  struct Case {
    std::vector<DiagnosticsAttachment> attachments;
    const char* error;
  };
  std::vector<DiagnosticsAttachment> tooMany(65, DiagnosticsAttachment{"", ""});
  const Case cases[] = {
      {{{"", "x"}}, "An attachment has an invalid file name."},
      {{{".", "x"}}, "An attachment has an invalid file name."},
      {{{"..", "x"}}, "An attachment has an invalid file name."},
      {{{"a/b.json", "x"}}, "An attachment has an invalid file name."},
      {{{"a\\b.json", "x"}}, "An attachment has an invalid file name."},
      {{{"c:b.json", "x"}}, "An attachment has an invalid file name."},
      {{{std::string("a\0b", 3), "x"}}, "An attachment has an invalid file name."},
      {{{"media.json", "1"}, {"media.json", "2"}},
       "Two diagnostics attachments have the same file name."},
      // Counted before any name is looked at.
      {tooMany, "Too many diagnostics attachments."},
      {{{"big.bin", std::string(BudgetedEntryList::kBudgetBytes, 'b')}},
       "Project metadata exceeds the 64 MB package limit."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.attachments), c.error);
    EXPECT_FALSE(fs::exists(zip_));
  }
  std::vector<DiagnosticsAttachment> sixtyFour;
  for (int i = 0; i < 64; ++i)
    sixtyFour.push_back({"a" + std::to_string(i), ""});
  EXPECT_EQ(Write(sixtyFour), "");
}

TEST_F(DiagnosticsPackageTest, AReportOverTheBudgetIsRefused) {
  // Three bytes each in UTF-8: the budget counts the report's bytes, not its characters.
  constexpr uint64_t kUnits = BudgetedEntryList::kBudgetBytes / 3;
  inputs_.reportText.assign(kUnits + 1, u'\u20AC');
  EXPECT_EQ(Write(), "The diagnostics report exceeds the 64 MB package limit.");
  // Room is left, but not for the README.
  inputs_.reportText.assign(kUnits - 3, u'\u20AC');
  EXPECT_EQ(Write(), "The diagnostics package exceeds the 64 MB limit.");
  EXPECT_FALSE(fs::exists(zip_));
}

TEST_F(DiagnosticsPackageTest, CancellingAtAnyStepLeavesTheDestinationAlone) {
  for (int i = 0; i < 5; ++i)
    WriteText(crashFolder_ / ("rhv-crash-2026010" + std::to_string(i) + "-000000.log"), "r");
  // Answers false this many times, then true.
  for (int calls = 0; calls < 9; ++calls) {
    SCOPED_TRACE(calls);
    WriteText(zip_, "earlier package");
    std::atomic<int> asked{0};
    const auto cancel = [&] { return asked++ >= calls; };
    EXPECT_EQ(Write({{"a.json", "{}"}}, cancel), kCanceled);
    EXPECT_EQ(testing::ReadFile(zip_), "earlier package");
  }
  EXPECT_EQ(Write({}, [] { return false; }), "");
}

TEST_F(DiagnosticsPackageTest, OnlyTheFirst256EntriesOfTheCrashFolderAreExamined) {
  // Cancel is asked once before each entry examined; the rest of the package is the same for
  // every folder here (no crash reports), so the number of questions follows the entries looked
  // at.
  const auto questions = [&](int files) {
    fs::remove_all(crashFolder_);
    fs::create_directories(crashFolder_);
    for (int i = 0; i < files; ++i)
      WriteText(crashFolder_ / ("unrelated-" + std::to_string(i) + ".txt"), "");
    int asked = 0;
    EXPECT_EQ(Write({}, [&] { return ++asked < 0; }), "");
    return asked;
  };
  const int at255 = questions(255);
  EXPECT_EQ(questions(256), at255 + 1);
  EXPECT_EQ(questions(300), at255 + 1);
}

TEST_F(DiagnosticsPackageTest, AnUnwritableDestinationIsReported) {
  zip_ = folder_ / "missing" / "package.zip";
  EXPECT_EQ(Write(), "The ZIP could not be saved. Check the destination and available disk space.");
}

TEST(DiagnosticsPackageNameTest, NamesTheApplicationAndTheTime) {
  const std::string name = NarrowText(DefaultDiagnosticsPackageName());
  const std::string app = NarrowText(ui::CurrentAppIdentity().appName);
  EXPECT_TRUE(testing::MatchesPattern(name, app + "-diagnostics-#-#.zip")) << name;
  EXPECT_EQ(name.size(), app.size() + std::string("-diagnostics-20260916-123421.zip").size());
}

}  // namespace
}  // namespace crl::platform
