#include "platform/crash_files/crash_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/clipboard_formats.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "platform/crash/crash_reporter_state.h"
#include "platform/crash/testing/scoped_crash_reporter_state.h"
#include "platform/crash_files/tests/zip_contents.h"
#include "platform/dialogs/file_chooser_backend.h"
#include "platform/dialogs/scripted_file_chooser.h"
#include "platform/dialogs/scripted_message_box.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/text_pattern.h"
#include "platform/testing/unprivileged.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

using test::ZipContents;
using test::ZipNames;
using testing::ReadFile;
using testing::WriteText;

std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::u16string Wide(const fs::path& path) {
  return WidenText(path.string());
}

// The crash folder and log of the reporter point into a folder of the test's own.
class CrashFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crashFolder_ = folder_ / "Crashes";
    fs::create_directories(crashFolder_);
    testing::ScopedCrashReporterState::Set([&](CrashReporterState& state) {
      state.crashFolder = Wide(crashFolder_);
      state.logPath.clear();
    });
  }

  static void SetLogPath(const fs::path& log) {
    testing::ScopedCrashReporterState::Set(
        [&](CrashReporterState& state) { state.logPath = Wide(log); });
  }

  testing::TempFolder folder_;
  fs::path crashFolder_;
  testing::ScopedCrashReporterState saved_;
};

TEST_F(CrashFilesTest, OneCrashSharesOneStemAcrossExtensions) {
  const fs::path log = CrashLogPath(u"log");
  const fs::path dump = CrashLogPath(u"dmp");
  EXPECT_EQ(log.parent_path(), crashFolder_);
  EXPECT_EQ(log.stem(), dump.stem());
  EXPECT_EQ(log.extension(), ".log");
  EXPECT_EQ(dump.extension(), ".dmp");
  EXPECT_TRUE(testing::MatchesPattern(log.filename().string(), "corlane-crash-#-#.log")) << log;
  EXPECT_EQ(log.filename().string().size(),
            std::string("corlane-crash-20260916-123421.log").size());
}

TEST_F(CrashFilesTest, ReportFileHasCrLfLinesInUtf8AndReplacesAnOldOne) {
  const fs::path path = folder_ / "new" / "folder" / "report.log";
  ASSERT_TRUE(WriteCrashReportFile(path, u"first\nsecond \u00E9\n\nend"));
  EXPECT_EQ(ReadFile(path), "first\r\nsecond \xC3\xA9\r\n\r\nend");
  ASSERT_TRUE(WriteCrashReportFile(path, u"short\n"));
  EXPECT_EQ(ReadFile(path), "short\r\n");

  fs::create_directories(folder_ / "a folder.log");
  EXPECT_FALSE(WriteCrashReportFile(folder_ / "a folder.log", u"x"));
}

TEST_F(CrashFilesTest, PruningRemovesTheOldestSetsWhole) {
  struct Case {
    int sets;
    uint64_t keep;
  };
  const Case cases[] = {{12, 10}, {10, 10}, {3, 0}, {0, 10}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    testing::TempFolder folder;
    std::vector<std::string> stems;
    for (int i = 0; i < c.sets; ++i) {
      char stem[64];
      std::snprintf(stem, sizeof stem, "rhv-crash-202601%02d-120000", i + 1);
      stems.push_back(stem);
      WriteText(folder / (std::string(stem) + ".log"), "report");
      WriteText(folder / (std::string(stem) + ".dmp"), "dump");
      if (i % 2 == 0) WriteText(folder / (std::string(stem) + ".zip"), "zip");
    }
    WriteText(folder / "startup.log", "not a crash");
    fs::create_directories(folder / "rhv-crash-20250101-000000.log");  // a folder

    const int oldSets = c.sets > static_cast<int>(c.keep) ? c.sets - static_cast<int>(c.keep) : 0;
    uint64_t oldFiles = 0;
    for (int i = 0; i < oldSets; ++i)
      oldFiles += i % 2 == 0 ? 3 : 2;
    EXPECT_EQ(PruneCrashLogs(folder.path(), c.keep), oldFiles);

    const std::vector<std::string> names = folder.Names();
    const auto present = [&](const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (int i = 0; i < c.sets; ++i) {
      EXPECT_EQ(present(stems[i] + ".log"), i >= oldSets) << stems[i];
      EXPECT_EQ(present(stems[i] + ".dmp"), i >= oldSets) << stems[i];
      if (i % 2 == 0) {
        EXPECT_EQ(present(stems[i] + ".zip"), i >= oldSets) << stems[i];
      }
    }
    EXPECT_TRUE(present("startup.log"));
    EXPECT_TRUE(fs::is_directory(folder / "rhv-crash-20250101-000000.log"));
  }
  EXPECT_EQ(PruneCrashLogs(folder_ / "missing", 0), 0u);
}

TEST(ArchiveEntryNameTest, JoinsTheFolderAndTheFileName) {
  EXPECT_EQ(ArchiveEntryName(u"rhv-crash-1", "/data/Crashes/rhv-crash-1.dmp"),
            "rhv-crash-1/rhv-crash-1.dmp");
  EXPECT_EQ(ArchiveEntryName(u"\u00E9", "/x/startup.log"), "\xC3\xA9/startup.log");
}

TEST(CrashArchiveFileNameTest, IsTheReportStemWithZip) {
  EXPECT_EQ(CrashArchiveFileName("/c/rhv-crash-20260916-123421.log"),
            "rhv-crash-20260916-123421.zip");
  EXPECT_EQ(CrashArchiveFileName("/c/name"), "name.zip");
  EXPECT_EQ(CrashArchiveFileName(""), "crash.zip");
}

TEST(ReadFileTailTest, ReadsTheWholeFileOrItsEnd) {
  testing::TempFolder folder;
  WriteText(folder / "f", "0123456789");
  WriteText(folder / "empty", "");
  EXPECT_EQ(ReadFileTail(folder / "f", kWholeFile), Bytes("0123456789"));
  EXPECT_EQ(ReadFileTail(folder / "f", 4), Bytes("6789"));
  EXPECT_EQ(ReadFileTail(folder / "f", 10), Bytes("0123456789"));
  EXPECT_EQ(ReadFileTail(folder / "f", 0), Bytes(""));
  EXPECT_EQ(ReadFileTail(folder / "empty", kWholeFile), Bytes(""));
  EXPECT_FALSE(ReadFileTail(folder / "missing", kWholeFile));
  EXPECT_FALSE(ReadFileTail(folder.path(), kWholeFile));
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileTail(folder / "fifo", kWholeFile));
}

TEST(ReadFileTailTest, TheEndOfAHugeFileIsReadButNeverAllOfIt) {
  testing::TempFolder folder;
  const fs::path path = folder / "huge.log";
  WriteText(path, "");
  // Sparse: 3 GiB that take no room.
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
  const auto tail = ReadFileTail(path, kLogTailBytes);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->size(), kLogTailBytes);
  EXPECT_FALSE(ReadFileTail(path, kWholeFile));
}

TEST(ArchiveEntryListTest, RepeatedNamesGetNumbers) {
  ArchiveEntryList list;
  const char* const added[] = {"a/report.log", "a/report.log", "a/report.log", "notes",
                               "notes",        "x.tar.gz",     "x.tar.gz",     "a/report-2.log"};
  for (const char* name : added)
    list.Add(name, Bytes(name));
  std::vector<std::string> names;
  for (const ZipEntry& entry : list.entries())
    names.push_back(entry.name);
  const std::vector<std::string> expected = {"a/report.log", "a/report-2.log",  "a/report-3.log",
                                             "notes",        "notes-2",         "x.tar.gz",
                                             "x.tar-2.gz",   "a/report-2-2.log"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(list.entries()[1].data, Bytes("a/report.log"));
}

TEST(BudgetedEntryListTest, RefusesWhatDoesNotFitAndKeepsNames) {
  BudgetedEntryList list;
  ASSERT_TRUE(list.Add("big", std::vector<uint8_t>(BudgetedEntryList::kBudgetBytes - 3)));
  EXPECT_FALSE(list.AddText("four", "1234"));
  EXPECT_TRUE(list.AddText("three", "123"));
  EXPECT_TRUE(list.AddText("three", ""));
  EXPECT_FALSE(list.Add("one", Bytes("1")));
  EXPECT_EQ(list.totalBytes(), BudgetedEntryList::kBudgetBytes);
  ASSERT_EQ(list.entries().size(), 3u);
  EXPECT_EQ(list.entries()[2].name, "three");
  EXPECT_TRUE(list.Contains("three"));
  EXPECT_FALSE(list.Contains("four"));
}

// A crash with a dump, two earlier crash sets, the log and attachments.
class CrashArchiveTest : public CrashFilesTest {
 protected:
  void SetUp() override {
    CrashFilesTest::SetUp();
    report_ = crashFolder_ / "rhv-crash-20260916-123421.log";
    WriteText(report_, "the report\r\n");
    WriteText(crashFolder_ / "rhv-crash-20260916-123421.dmp", "the dump");
    WriteText(crashFolder_ / "rhv-crash-20260916-123421.zip", "an earlier archive of this crash");
    WriteText(crashFolder_ / "rhv-crash-20260101-000000.log", "older report 1");
    WriteText(crashFolder_ / "rhv-crash-20260101-000000.dmp", "older dump 1");
    WriteText(crashFolder_ / "rhv-crash-20260201-000000.log", "older report 2");
    WriteText(crashFolder_ / "rhv-crash-20260201-000000.zip", "older archive 2");
    WriteText(crashFolder_ / "other.log", "not a crash");
    log_ = folder_ / "startup.log";
    std::string logBytes(kLogTailBytes + 100, 'a');
    logBytes.replace(0, 100, std::string(100, 'b'));
    WriteText(log_, logBytes);
    SetLogPath(log_);
  }

  fs::path report_;
  fs::path log_;
};

TEST_F(CrashArchiveTest, HoldsThisCrashItsLogEarlierReportsAndAttachments) {
  SetCrashAttachmentProvider([] {
    return std::vector<CrashAttachment>{
        {"untitled.rhvproj", "{}"}, {"", "skipped"}, {"startup.log", "named like the log"}};
  });
  const fs::path archive = folder_ / "out.zip";
  std::u16string error;
  ASSERT_TRUE(WriteCrashArchive(archive, report_, &error)) << NarrowText(error);

  const auto members = ZipContents(archive);
  std::vector<std::string> names;
  for (const auto& member : members)
    names.push_back(member.first);
  const std::vector<std::string> expected = {
      "rhv-crash-20260916-123421/rhv-crash-20260916-123421.log",
      "rhv-crash-20260916-123421/rhv-crash-20260916-123421.dmp",
      "rhv-crash-20260916-123421/startup.log",
      "earlier/rhv-crash-20260101-000000.log",
      "earlier/rhv-crash-20260201-000000.log",
      "rhv-crash-20260916-123421/untitled.rhvproj",
      "rhv-crash-20260916-123421/startup-2.log",
  };
  EXPECT_EQ(names, expected);
  ASSERT_EQ(members.size(), expected.size());
  EXPECT_EQ(members[0].second, "the report\r\n");
  EXPECT_EQ(members[2].second, std::string(kLogTailBytes, 'a'));
  EXPECT_EQ(members[6].second, "named like the log");
  EXPECT_EQ(testing::RunTool({"unzip", "-tqq", archive.string()}).exit_code, 0);
}

TEST_F(CrashArchiveTest, BesideTheReportAndNothingToArchive) {
  CrashDialogTexts texts;
  texts.reportPath = Wide(report_);
  fs::path archive;
  std::u16string error;
  ASSERT_TRUE(ArchiveCrashLogsBesideReport(texts, &archive, &error));
  EXPECT_EQ(archive, crashFolder_ / "rhv-crash-20260916-123421.zip");
  // The archive left there before is replaced, not archived into the new one.
  EXPECT_EQ(ZipNames(archive).size(), 5u);

  testing::TempFolder empty;
  SetLogPath({});
  EXPECT_FALSE(WriteCrashArchive(empty / "a.zip", empty / "gone.log", &error));
  EXPECT_EQ(error, u"nothing to archive");
  EXPECT_FALSE(fs::exists(empty / "a.zip"));

  EXPECT_FALSE(WriteCrashArchive(folder_ / "missing" / "a.zip", report_, &error));
  EXPECT_EQ(error, u"the archive could not be written");
}

TEST_F(CrashArchiveTest, AReportFolderThatCannotBeListedStillGivesTheReportLogAndAttachments) {
  SetCrashAttachmentProvider([] {
    return std::vector<CrashAttachment>{{"untitled.rhvproj", "{}"}};
  });
  // Others (and, when the tests do not run as root, the owner too) may pass through the folders
  // and read the files, but not list the crash folder.
  const fs::path out = folder_ / "out";
  fs::create_directories(out);
  fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(out, fs::perms::all);
  fs::permissions(crashFolder_,
                  fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);
  for (const fs::path& file : {report_, log_})
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const fs::path archive = out / "a.zip";
  EXPECT_TRUE(testing::RunUnprivileged([&] {
    std::error_code unlisted;
    fs::directory_iterator(crashFolder_, unlisted);
    // The archive is published under a lock in a runtime folder of the unprivileged user's own.
    const fs::path runtime = out / "run";
    if (mkdir(runtime.c_str(), 0700) != 0) return false;
    SetRuntimeFolderForTesting(runtime);
    const bool written = WriteCrashArchive(archive, report_, nullptr);
    SetRuntimeFolderForTesting({});
    return unlisted && written;
  }));
  const std::vector<std::string> expected = {
      "rhv-crash-20260916-123421/rhv-crash-20260916-123421.log",
      "rhv-crash-20260916-123421/startup.log",
      "rhv-crash-20260916-123421/untitled.rhvproj",
  };
  EXPECT_EQ(ZipNames(archive), expected);
}

// A clipboard that takes nothing.
class RefusingClipboard final : public ClipboardBackend {
 public:
  std::uint32_t SequenceNumber() override { return 0; }
  std::unique_ptr<ClipboardReadSession> OpenForReading() override { return nullptr; }
  OpenedClipboardFileProvider OpenFileProvider() override { return {}; }
  bool Publish(ClipboardFormats) override { return false; }
};

TEST_F(CrashArchiveTest, CopyingPutsTheArchiveOnTheClipboard) {
  auto store = std::make_shared<InProcessClipboard>();
  const auto previous = SetClipboardBackend(store);
  CrashDialogTexts texts;
  texts.reportPath = Wide(report_);
  texts.reportText = u"the report text";
  fs::path archive;
  std::u16string error;
  ASSERT_TRUE(CopyCrashLogsToClipboard(texts, &archive, &error));
  EXPECT_EQ(ReadClipboardMedia().files, std::vector<std::u16string>{Wide(archive)});
  EXPECT_EQ(ReadClipboardText(), u"the report text");

  SetClipboardBackend(std::make_shared<RefusingClipboard>());
  EXPECT_FALSE(CopyCrashLogsToClipboard(texts, &archive, &error));
  EXPECT_EQ(error, u"the clipboard could not be written");
  SetClipboardBackend(previous);
}

// The save dialog and the question answer from scripts.
class SaveCrashLogsTest : public CrashArchiveTest {
 protected:
  void SetUp() override {
    CrashArchiveTest::SetUp();
    previousChooser_ = SetFileChooserBackend(chooser_);
    previousBox_ = SetMessageBoxBackend(box_);
    texts_.productName = u"Movie";
    texts_.reportPath = Wide(report_);
    texts_.saveDialogTitle = u"Save Crash Logs";
    texts_.saveDialogFilterName = u"Zip archive";
  }
  void TearDown() override {
    SetFileChooserBackend(previousChooser_);
    SetMessageBoxBackend(previousBox_);
    CrashArchiveTest::TearDown();
  }

  std::shared_ptr<ScriptedFileChooserBackend> chooser_ =
      std::make_shared<ScriptedFileChooserBackend>();
  std::shared_ptr<ScriptedMessageBoxBackend> box_ = std::make_shared<ScriptedMessageBoxBackend>();
  CrashDialogTexts texts_;

 private:
  std::shared_ptr<FileChooserBackend> previousChooser_;
  std::shared_ptr<MessageBoxBackend> previousBox_;
};

TEST_F(SaveCrashLogsTest, AsksWithTheArchiveNameAndWritesTheChosenFile) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  const Case cases[] = {{"logs", "logs.zip"}, {"logs.bin", "logs.bin"}, {"a.zip", "a.zip"}};
  for (const Case& c : cases) {
    chooser_->QueueAnswer({folder_ / c.chosen});
    fs::path chosen;
    std::u16string error;
    ASSERT_TRUE(SaveCrashLogsAs(kNoOwnerWindow, texts_, &chosen, &error)) << c.chosen;
    EXPECT_EQ(chosen, folder_ / c.written);
    EXPECT_EQ(ZipNames(folder_ / c.written).size(), 5u) << c.written;
  }
  const auto requests = chooser_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].kind, FileChooserKind::kSaveFile);
  EXPECT_EQ(requests[0].title, u"Save Crash Logs");
  EXPECT_EQ(requests[0].fileName, u"rhv-crash-20260916-123421.zip");
  EXPECT_TRUE(requests[0].confirmOverwrite);
  ASSERT_EQ(requests[0].filters.size(), 1u);
  EXPECT_EQ(requests[0].filters[0].name, u"Zip archive");
  EXPECT_TRUE(box_->Calls().empty());
}

TEST_F(SaveCrashLogsTest, CancellingIsNoError) {
  chooser_->QueueAnswer({});
  fs::path chosen = "stale";
  std::u16string error;
  EXPECT_FALSE(SaveCrashLogsAs(kNoOwnerWindow, texts_, &chosen, &error));
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(error.empty());
}

TEST_F(SaveCrashLogsTest, AnExistingZipOfTheTypedNameIsReplacedOnlyWhenTheUserSaysSo) {
  struct Case {
    std::optional<MessageBoxResult> answer;  // none: no box can be shown
    bool replaced;
  };
  const Case cases[] = {
      {MessageBoxResult::Yes, true}, {MessageBoxResult::No, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    WriteText(folder_ / "logs.zip", "keep me");
    chooser_->QueueAnswer({folder_ / "logs"});
    if (c.answer) box_->QueueAnswer(*c.answer);
    const std::size_t callsBefore = box_->Calls().size();
    fs::path chosen;
    std::u16string error;
    EXPECT_EQ(SaveCrashLogsAs(kNoOwnerWindow, texts_, &chosen, &error), c.replaced);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(box_->Calls().size(), callsBefore + 1);
    const MessageBoxRequest question = box_->Calls().back().request;
    EXPECT_EQ(question.title, u"Movie");
    EXPECT_EQ(question.text, u"logs.zip already exists. Do you want to replace it?");
    EXPECT_EQ(question.buttons, MessageBoxButtons::YesNo);
    if (c.replaced) {
      EXPECT_EQ(chosen, folder_ / "logs.zip");
      EXPECT_EQ(ZipNames(folder_ / "logs.zip").size(), 5u);
    } else {
      EXPECT_TRUE(chosen.empty());
      EXPECT_EQ(ReadFile(folder_ / "logs.zip"), "keep me");
    }
  }
}

}  // namespace
}  // namespace crl::platform
