#include "platform/json/json_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/file_checks.h"
#include "platform/testing/killed_writer.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

const JsonAcceptCallback kVersionAtMost2 = [](const Json& doc) {
  return doc.Member("version").IntOr(0) <= 2;
};

class JsonFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_ / "settings.json"; }
  std::filesystem::path Backup() const { return folder_ / "settings.json.bak"; }
  std::filesystem::path Aside() const { return folder_ / "settings.json.unreadable"; }

  JsonFileLoad Load(Json& out, const JsonAcceptCallback& accept = kVersionAtMost2,
                    const JsonCancelCallback& cancel = {}) {
    return ReadJsonFile(File(), &out, accept, cancel);
  }

  TempFolder folder_;
};

TEST_F(JsonFileTest, ParseFileErrors) {
  std::string error;
  Json value;
  EXPECT_FALSE(ParseJsonFile(File(), &value, &error));
  EXPECT_EQ(error, "file not found");

  std::filesystem::create_directory(folder_ / "dir");
  EXPECT_FALSE(ParseJsonFile(folder_ / "dir", &value, &error));
  EXPECT_EQ(error, "cannot open file");

  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ParseJsonFile(folder_ / "fifo", &value, &error));  // must not block
  EXPECT_EQ(error, "cannot open file");

  WriteText(File(), "{\"a\": [1, 2");
  EXPECT_FALSE(ParseJsonFile(File(), &value, &error));
  EXPECT_EQ(error, "unterminated array at byte 11");

  EXPECT_FALSE(ParseJsonFile(File(), &value, &error, [] { return true; }));
  EXPECT_EQ(error, "canceled");
}

TEST_F(JsonFileTest, ParseFileRefusesFilesOverTheLimitUnread) {
  const std::filesystem::path sparse = folder_ / "sparse.json";
  WriteText(sparse, "");
  std::filesystem::resize_file(sparse, std::uint64_t{1} << 40);  // a terabyte of holes
  const std::filesystem::path small = folder_ / "small.json";
  WriteText(small, "[1, 2, 3]");  // 9 bytes

  struct Case {
    const char* name;
    std::filesystem::path path;
    std::uint64_t limit;
    bool parsed;
    std::string error;
  };
  const Case cases[] = {
      {"sparse, default limit", sparse, kDefaultMaxJsonFileBytes, false,
       "file too large (more than 67108864 bytes)"},
      {"one byte over", small, 8, false, "file too large (more than 8 bytes)"},
      {"exactly the limit", small, 9, true, "untouched"},
      // Reports a size of 0 and grows as it is read: the limit holds while reading too.
      {"size not reported", "/proc/self/status", 16, false, "file too large (more than 16 bytes)"},
  };
  for (const Case& c : cases) {
    std::string error = "untouched";
    Json value;
    EXPECT_EQ(ParseJsonFile(c.path, &value, &error, {}, c.limit), c.parsed) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(JsonFileTest, FileOverTheLimitIsRestoredFromBackupWithoutACopyAside) {
  WriteText(File(), "");
  std::filesystem::resize_file(File(), std::uint64_t{1} << 40);
  Json out;
  JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Unreadable);
  EXPECT_EQ(load.error, "file too large (more than 67108864 bytes)");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.json"});

  WriteText(Backup(), "{\"version\": 1}");
  load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Restored);
  EXPECT_EQ(load.error, "file too large (more than 67108864 bytes)");
  EXPECT_EQ(ReadText(File()), "{\"version\": 1}");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));

  // The caller's limit applies to the backup as well.
  EXPECT_EQ(ReadJsonFile(File(), &out, {}, {}, 4).status, JsonFileStatus::Unreadable);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
}

TEST_F(JsonFileTest, ParseFileSkipsByteOrderMarkAndKeepsErrorOnSuccess) {
  WriteText(File(), "\xEF\xBB\xBF{\"version\": 1}");
  std::string error = "untouched";
  Json value;
  ASSERT_TRUE(ParseJsonFile(File(), &value, &error));
  EXPECT_EQ(value.Member("version").IntOr(0), 1);
  EXPECT_EQ(error, "untouched");
  EXPECT_FALSE(ParseJsonFile(File(), nullptr, &error));
}

TEST_F(JsonFileTest, CancelDuringLargeFileRead) {
  std::string big = "[";
  for (int i = 0; i < 20000; ++i)
    big += "1,";
  big += "1]";
  WriteText(File(), big);
  int calls = 0;
  std::string error;
  Json value;
  EXPECT_FALSE(ParseJsonFile(File(), &value, &error, [&] { return ++calls == 3; }));
  EXPECT_TRUE(error.starts_with("canceled")) << error;
}

TEST_F(JsonFileTest, NeitherFileNorBackup) {
  Json out = Json(7);
  const JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::NotFound);
  EXPECT_TRUE(load.error.empty());
  EXPECT_TRUE(load.backupError.empty());
  EXPECT_EQ(out.IntOr(0), 7);
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(JsonFileTest, GoodFileLoads) {
  WriteText(File(), "{\"version\": 2, \"x\": 5}");
  Json out;
  const JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Loaded);
  EXPECT_EQ(out.Member("x").IntOr(0), 5);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.json"});
}

TEST_F(JsonFileTest, TruncatedFileIsRestoredFromBackupAndSetAsideOnce) {
  const std::string good = "{\"version\": 1, \"x\": 1}";
  WriteText(Backup(), good);
  const std::string truncated = "{\"version\": 1, \"x\": 2";
  WriteText(File(), truncated);

  Json out;
  JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Restored);
  EXPECT_EQ(load.error, "unterminated object at byte " + std::to_string(truncated.size()));
  EXPECT_TRUE(load.backupError.empty());
  EXPECT_EQ(out.Member("x").IntOr(0), 1);
  EXPECT_EQ(ReadText(File()), good);
  EXPECT_EQ(ReadText(Aside()), truncated);

  // The same damage again does not overwrite the first set-aside copy.
  WriteText(File(), "garbage");
  load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Restored);
  EXPECT_EQ(ReadText(Aside()), truncated);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"settings.json", "settings.json.bak",
                                                       "settings.json.unreadable"}));
}

TEST_F(JsonFileTest, MissingFileIsRecreatedFromBackup) {
  WriteText(Backup(), "{\"version\": 1}");
  Json out;
  const JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Restored);
  EXPECT_TRUE(load.error.empty());
  EXPECT_EQ(ReadText(File()), "{\"version\": 1}");
  EXPECT_FALSE(std::filesystem::exists(Aside()));
}

TEST_F(JsonFileTest, DamagedFilesWithoutUsableBackupAreSetAside) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> backup;
    std::string error;
    std::string backupError;
  };
  const std::string binary("\x00\xFF\x13\x37\x89", 5);
  const Case cases[] = {
      {"garbage, no backup", binary, std::nullopt, "invalid number at byte 0", ""},
      {"both truncated", std::string("[1, 2"), std::string("{\"a\""),
       "unterminated array at byte 5", "expected : after key at byte 4"},
      {"file gone, backup damaged", std::nullopt, std::string("nul"), "",
       "expected null at byte 0"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    const auto backup = folder / "settings.json.bak";
    if (c.file) WriteText(file, *c.file);
    if (c.backup) WriteText(backup, *c.backup);
    Json out = Json(7);
    const JsonFileLoad load = ReadJsonFile(file, &out, kVersionAtMost2);
    EXPECT_EQ(load.status, JsonFileStatus::Unreadable) << c.name;
    EXPECT_EQ(load.error, c.error) << c.name;
    EXPECT_EQ(load.backupError, c.backupError) << c.name;
    EXPECT_EQ(out.IntOr(0), 7) << c.name;
    EXPECT_EQ(ReadText(folder / "settings.json.unreadable"), c.file) << c.name;
    EXPECT_EQ(ReadText(folder / "settings.json.bak.unreadable"), c.backup) << c.name;
    // The unusable files themselves stay where they are.
    EXPECT_EQ(ReadText(file), c.file) << c.name;
  }
}

TEST_F(JsonFileTest, NewerVersionWithoutBackupIsRefusedAndCopiedAside) {
  WriteText(File(), "{\"version\": 99}");
  Json out;
  const JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Unreadable);
  EXPECT_EQ(load.error, "not usable by this version");
  EXPECT_EQ(ReadText(Aside()), "{\"version\": 99}");
  EXPECT_EQ(ReadText(File()), "{\"version\": 99}");
}

TEST_F(JsonFileTest, NewerVersionIsNeverReplacedByOlderBackup) {
  const std::string newer = "{\"version\": 3, \"fromNewerProgram\": true}";
  WriteText(File(), newer);
  WriteText(Backup(), "{\"version\": 2}");
  WriteText(Aside(), "an older damaged copy");

  Json out;
  const JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Restored);
  EXPECT_EQ(out.Member("version").IntOr(0), 2);
  EXPECT_EQ(ReadText(File()), newer);
  // The earlier copy is kept and the newer document gets a copy of its own.
  EXPECT_EQ(ReadText(Aside()), "an older damaged copy");
  EXPECT_EQ(ReadText(folder_ / "settings.json.unreadable-1"), newer);

  // Even after the next save has replaced it, the newer document survives in its copy.
  ASSERT_TRUE(WriteJsonFile(File(), out, 2));
  EXPECT_EQ(ReadText(folder_ / "settings.json.unreadable-1"), newer);
}

TEST_F(JsonFileTest, CopyAsideThatFailsLeavesNothingToBlockTheNextOne) {
  // Opens as a regular file, then fails on the first read: the copy breaks off at once.
  std::filesystem::create_symlink("/proc/self/mem", File());
  Json out;
  JsonFileLoad load = Load(out);
  EXPECT_EQ(load.status, JsonFileStatus::Unreadable);
  EXPECT_EQ(load.error, "cannot open file");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.json"});

  std::filesystem::remove(File());
  WriteText(File(), "{\"version\": ");
  EXPECT_EQ(Load(out).status, JsonFileStatus::Unreadable);
  EXPECT_EQ(ReadText(Aside()), "{\"version\": ");
}

TEST_F(JsonFileTest, RefusedDocumentPassesOverEveryTakenName) {
  const std::string newer = "{\"version\": 5}";
  WriteText(File(), newer);
  // Taken in every way: a file, a dangling link, a folder.
  WriteText(Aside(), "older damage");
  std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "settings.json.unreadable-1");
  std::filesystem::create_directory(folder_ / "settings.json.unreadable-2");
  Json out;
  EXPECT_EQ(Load(out).status, JsonFileStatus::Unreadable);
  EXPECT_EQ(ReadText(folder_ / "settings.json.unreadable-3"), newer);
  EXPECT_EQ(ReadText(Aside()), "older damage");
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{"settings.json", "settings.json.unreadable",
                                      "settings.json.unreadable-1", "settings.json.unreadable-2",
                                      "settings.json.unreadable-3"}));
}

TEST(JsonFileSetAsideTest, CopyKilledAtAnyMomentIsWholeOrAbsent) {
  // On a memory file system a flush costs nothing, so a step is nearly all copying and the
  // kills land inside copies.
  const std::filesystem::path memory = "/dev/shm";
  TempFolder folder("crl-json",
                    std::filesystem::is_directory(memory) ? memory
                                                          : std::filesystem::temp_directory_path());
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder / "settings.json";
  const std::filesystem::path aside = folder / "settings.json.unreadable";
  const std::string damaged = "[" + std::string(1024 * 1024, '1');
  WriteText(file, damaged);
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    // Each step frees the name first, so every step makes a new copy.
    const std::string failure = testing::KillPartWayThroughAStep(
        [&](int) {
          std::filesystem::remove(aside);
          SetAsideUnreadable(file);
          return true;
        },
        (round + 0.5) / kRounds);
    ASSERT_EQ(failure, "") << "round " << round;
    const std::optional<std::string> copy = ReadText(aside);
    EXPECT_TRUE(!copy || *copy == damaged) << "round " << round << ": a cut-off copy";
    RemoveStaleTemporaries(file);
    std::vector<std::string> expected = {"settings.json"};
    if (copy) expected.push_back("settings.json.unreadable");
    EXPECT_EQ(folder.Names(), expected) << "round " << round;
  }
}

TEST_F(JsonFileTest, CancelStopsBeforeAndDuringLoad) {
  WriteText(File(), "{\"version\": 1}");
  WriteText(Backup(), "{\"version\": 1}");
  Json out;
  JsonFileLoad load = Load(out, kVersionAtMost2, [] { return true; });
  EXPECT_EQ(load.status, JsonFileStatus::Canceled);
  EXPECT_TRUE(load.error.empty());

  // Canceled while reading the damaged file: the backup is not tried and nothing is set aside.
  WriteText(File(), "[");
  int calls = 0;
  load = Load(out, kVersionAtMost2, [&] { return ++calls > 2; });
  EXPECT_EQ(load.status, JsonFileStatus::Canceled);
  EXPECT_FALSE(std::filesystem::exists(Aside()));
}

TEST_F(JsonFileTest, WriteKeepsBackupAndSkipsUnchangedContent) {
  ASSERT_TRUE(WriteJsonFile(File(), Json::MakeObject(), 2));
  EXPECT_EQ(ReadText(File()), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(Backup()));

  Json doc = Json::MakeObject();
  doc.Set("version", Json(1));
  ASSERT_TRUE(WriteJsonFile(File(), doc, 0));
  EXPECT_EQ(ReadText(File()), "{\"version\":1}");
  EXPECT_EQ(ReadText(Backup()), "{}\n");

  ASSERT_TRUE(WriteJsonFile(File(), doc, 0));
  EXPECT_EQ(ReadText(Backup()), "{}\n");

  Json back;
  EXPECT_EQ(ReadJsonFile(File(), &back).status, JsonFileStatus::Loaded);
  EXPECT_EQ(back, doc);
}

}  // namespace
}  // namespace crl::platform
