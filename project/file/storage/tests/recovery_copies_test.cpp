#include "project/file/storage/recovery_copies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/file/build_stamp.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/tests/storage_test_paths.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using crl::platform::Json;
using crl::platform::NarrowText;
using crl::platform::WidenText;
using crl::platform::testing::WriteText;

class RecoveryCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    fs::create_directory(folder_);
  }

  // A project saved (or, with an empty path, never saved) under `path`.
  static Project ProjectAt(const fs::path& path, std::u16string name = u"Film") {
    testing::SmallProject small;
    small.project.SetPath(path.empty() ? std::u16string() : Wide(path));
    small.project.SetName(std::move(name));
    return small.project;
  }

  // Writes a copy of the project as it is, stamped `age` seconds ago.
  fs::path WriteCopy(const std::string& name, const Project& project, int age,
                     std::int64_t revision = 3) {
    const fs::path path = folder_ / name;
    WriteText(path, MakeRecoveryDocument(project, 1700000000000 - age, revision).Dump());
    SetAge(path, age);
    return path;
  }

  void SetAge(const fs::path& path, int age) {
    fs::last_write_time(path, now_ - std::chrono::seconds(age));
  }

  std::vector<std::string> Listed(std::size_t keep) {
    std::string message = "stale";
    std::vector<std::string> names;
    for (const RecoveryCopySummary& summary : ListRecoveryCopies(Wide(folder_), keep, &message))
      names.push_back(fs::path(NarrowText(summary.recoveryPath)).filename().string());
    EXPECT_EQ(message, "");
    return names;
  }

  crl::platform::testing::TempFolder temp_{"rhv-recovery"};
  fs::path folder_ = temp_ / "Auto Save";
  fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(RecoveryCopiesTest, ReadsACopyWithItsHeader) {
  const fs::path source = temp_ / "Film.rhvproj";
  WriteText(source, "{}");
  const fs::path copy = WriteCopy("Film-1.rhvproj", ProjectAt(source), 0, 0);
  Project project;
  RecoveryCopySummary summary;
  ProjectLoadReport report;
  report.version = 77;  // left as the caller set it
  std::string message = "stale";
  ASSERT_TRUE(ReadRecoveryCopy(Wide(copy), &project, &summary, &message, &report)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(summary.recoveryPath, Wide(copy));
  EXPECT_EQ(summary.sourcePath, Wide(source));
  EXPECT_EQ(summary.projectName, u"Film");
  EXPECT_EQ(summary.savedAtUtcMilliseconds, 1700000000000);
  EXPECT_EQ(summary.documentRevision, 0);
  EXPECT_NE(summary.contentHash, 0u);
  EXPECT_EQ(project->filePath, Wide(source));
  EXPECT_TRUE(project->modified);
  EXPECT_EQ(project->diskFingerprint, ReadFileFingerprint(Wide(source)));
  EXPECT_EQ(report.readPath, Wide(copy));
  EXPECT_EQ(report.editorBuild, EditorBuildStamp());
  EXPECT_FALSE(report.newerBuild);
  EXPECT_EQ(report.version, 77);
}

TEST_F(RecoveryCopiesTest, RefusesWhatIsNotACopyAndChangesNothing) {
  const Json good = MakeRecoveryDocument(ProjectAt({}), 1700000000000, 2);
  const auto with = [&](const std::function<void(Json::Object&)>& change) {
    Json::Object root = good.ObjectItems();
    Json::Object header = root["recovery"].ObjectItems();
    change(header);
    root["recovery"] = Json(std::move(header));
    return Json(std::move(root)).Dump();
  };
  Json::Object withoutHeader = good.ObjectItems();
  withoutHeader.erase("recovery");
  Json::Object brokenDocument = good.ObjectItems();
  brokenDocument["bins"] = Json::MakeArray();
  struct Case {
    std::string text;  // empty: no file
    const char* message;
  };
  const Case cases[] = {
      {"", "file not found"},
      {"{", nullptr},  // the parser's own message
      {Json(std::move(withoutHeader)).Dump(), "The file is not an RHV recovery copy."},
      {with([](Json::Object& h) { h["version"] = 2; }), "The file is not an RHV recovery copy."},
      {with([](Json::Object& h) { h.erase("documentRevision"); }),
       "The recovery metadata is invalid."},
      {with([](Json::Object& h) { h["savedAtUtcMilliseconds"] = 0; }),
       "The recovery metadata is invalid."},
      {Json(std::move(brokenDocument)).Dump(), "The project has no root bin."},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "Copy.rhvproj";
    fs::remove(path);
    if (!c.text.empty()) WriteText(path, c.text);
    Project project;
    const Project before = project;
    std::string message;
    EXPECT_FALSE(ReadRecoveryCopy(Wide(path), &project, nullptr, &message)) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(project.SharesDataWith(before));
  }
  std::string message;
  Project project;
  EXPECT_FALSE(ReadRecoveryCopy(u"", &project, nullptr, &message));
  EXPECT_EQ(message, "A recovery path and destination are required.");
}

TEST_F(RecoveryCopiesTest, ACopyByANewerBuildReadsAndSaysSo) {
  Json::Object root = MakeRecoveryDocument(ProjectAt({}), 1700000000000, 2).ObjectItems();
  root["editorBuild"] = "9999-12-31T23:59:59";
  const fs::path path = folder_ / "Copy.rhvproj";
  WriteText(path, Json(std::move(root)).Dump());
  Project project;
  ProjectLoadReport report;
  ASSERT_TRUE(ReadRecoveryCopy(Wide(path), &project, nullptr, nullptr, &report));
  EXPECT_EQ(report.editorBuild, "9999-12-31T23:59:59");
  EXPECT_TRUE(report.newerBuild);
}

TEST_F(RecoveryCopiesTest, KeepsTheCountPerSourceNewestFirst) {
  const Project a = ProjectAt(temp_ / "A.rhvproj", u"A");
  for (int i = 0; i < 25; ++i) {
    const fs::path copy = WriteCopy("A-" + std::to_string(100 + i) + ".rhvproj", a, 100 - i);
    WriteText(fs::path(copy.string() + ".bak"), "old");
    WriteText(folder_ / ("A-" + std::to_string(100 + i) + ".tmp-1f.rhvproj"), "partial");
  }
  // Another project's only copy, older than all of them, is not counted against the first.
  WriteCopy("B-1.rhvproj", ProjectAt(temp_ / "B.rhvproj", u"B"), 500);
  const std::vector<std::string> kept = Listed(20);
  ASSERT_EQ(kept.size(), 21u);
  EXPECT_EQ(kept.front(), "A-124.rhvproj");
  EXPECT_EQ(kept[19], "A-105.rhvproj");
  EXPECT_EQ(kept.back(), "B-1.rhvproj");
  // The five oldest copies of A went with their backups and temporaries.
  for (int i = 0; i < 5; ++i) {
    const std::string stem = "A-" + std::to_string(100 + i);
    EXPECT_FALSE(fs::exists(folder_ / (stem + ".rhvproj"))) << stem;
    EXPECT_FALSE(fs::exists(folder_ / (stem + ".rhvproj.bak"))) << stem;
    EXPECT_FALSE(fs::exists(folder_ / (stem + ".tmp-1f.rhvproj"))) << stem;
  }
  EXPECT_TRUE(fs::exists(folder_ / "A-105.rhvproj.bak"));
}

TEST_F(RecoveryCopiesTest, AKeepOfZeroStillLeavesTheNewestCopyOfEachSource) {
  const Project a = ProjectAt(temp_ / "A.rhvproj", u"A");
  WriteCopy("A-1.rhvproj", a, 30);
  WriteCopy("A-2.rhvproj", a, 20);
  WriteCopy("Untitled-1.rhvproj", ProjectAt({}, u"Untitled Project"), 10);
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Untitled-1.rhvproj", "A-2.rhvproj"}));
  EXPECT_FALSE(fs::exists(folder_ / "A-1.rhvproj"));
}

TEST_F(RecoveryCopiesTest, ACopyGoesOnlyWhenItsSavedFileHoldsIt) {
  const fs::path source = temp_ / "Film.rhvproj";
  Project project = ProjectAt(source);
  struct Case {
    const char* name;
    bool savedSame;  // the saved file holds the copy's document
    int savedAge;    // seconds; copies are 30 and 20 seconds old
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"saved after the copies with the same content", true, 5, {}},
      {"saved after the copies with other content", false, 5, {"Film-2.rhvproj"}},
      {"saved before the newest copy", true, 25, {"Film-2.rhvproj"}},
      {"saved before both copies", false, 40, {"Film-2.rhvproj", "Film-1.rhvproj"}},
  };
  for (const Case& c : cases) {
    // The older copy holds other work; once the newest is known saved, it is history all the same.
    Project older = project;
    older.SetActiveSequenceId(0);
    WriteCopy("Film-1.rhvproj", older, 30);
    WriteCopy("Film-2.rhvproj", project, 20);
    Project saved = project;
    if (!c.savedSame) saved.SetName(u"Renamed");
    WriteText(source, WriteProjectDocument(saved).Dump());
    SetAge(source, c.savedAge);
    EXPECT_EQ(Listed(20), c.kept) << c.name;
    for (const char* name : {"Film-1.rhvproj", "Film-2.rhvproj"})
      fs::remove(folder_ / name);
  }
  // A never-saved project's copy is never judged against a file.
  WriteCopy("Untitled-1.rhvproj", ProjectAt({}), 30);
  EXPECT_EQ(Listed(20), std::vector<std::string>{"Untitled-1.rhvproj"});
}

TEST_F(RecoveryCopiesTest, LeavesFilesThatAreNotCopiesAlone) {
  const fs::path source = temp_ / "Scene.rhvproj";
  const std::string copy = MakeRecoveryDocument(ProjectAt(source), 1, 1).Dump();
  WriteText(folder_ / "Scene.RHVPROJ", copy);
  WriteText(folder_ / "Scene.tmp-1f.rhvproj", copy);
  WriteText(folder_ / "Scene.rhvproj", "{corrupt");
  fs::create_directory(folder_ / "Folder.rhvproj");
  WriteText(source, "{}");  // saved after everything
  EXPECT_EQ(Listed(0), std::vector<std::string>{});
  for (const char* name : {"Scene.RHVPROJ", "Scene.tmp-1f.rhvproj", "Scene.rhvproj"})
    EXPECT_TRUE(fs::exists(folder_ / name)) << name;
}

TEST_F(RecoveryCopiesTest, AMissingFolderIsEmptyAndAFileInItsPlaceIsAnError) {
  std::string message = "stale";
  EXPECT_TRUE(ListRecoveryCopies(Wide(temp_ / "none"), 20, &message).empty());
  EXPECT_EQ(message, "");
  WriteText(temp_ / "file", "x");
  EXPECT_TRUE(ListRecoveryCopies(Wide(temp_ / "file"), 20, &message).empty());
  EXPECT_EQ(message, "The recovery directory could not be inspected.");
}

TEST_F(RecoveryCopiesTest, CopyNamesAreMadeFromTheProjectName) {
  struct Case {
    std::u16string name;
    std::u16string stem;
  };
  const Case cases[] = {
      {u"Q3: Review/Final ", u"Q3_ Review_Final"},
      {u"   ", u"Untitled Project"},
      {u"", u"Untitled Project"},
      {u"caf\u00e9-2_b", u"caf\u00e9-2_b"},
      {u"a\tb.c", u"a_b_c"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SanitizeProjectFileName(c.name), c.stem) << NarrowText(c.name);

  // Long names, in scripts of one to four UTF-8 bytes a character, are cut at a character so
  // that even the longest name of a copy stays within the 255 bytes of a file name.
  const std::u16string letters[] = {u"a", u"\u00e9", u"\u65e5", u"\U0001D400"};
  for (const std::u16string& letter : letters) {
    std::u16string name;
    for (int i = 0; i < 300; ++i)
      name += letter;
    const std::string stem = NarrowText(SanitizeProjectFileName(name));
    EXPECT_EQ(WidenText(stem).size() % letter.size(), 0u) << NarrowText(letter);
    EXPECT_EQ(NarrowText(WidenText(stem)), stem) << "cut inside a character";
    const std::u16string path =
        RecoveryCopyPath(Wide(folder_), name, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::uint64_t>::max());
    EXPECT_LE(fs::path(NarrowText(path)).filename().string().size() + 9, 255u)
        << "room for -overflow";
    // The copy can be written under that name.
    testing::SmallProject small;
    small.project.SetName(name);
    RecoveryCopySummary summary;
    std::string message;
    ASSERT_TRUE(SaveRecoveryCopy(small.project, Wide(folder_), 1, &summary, &message)) << message;
    EXPECT_TRUE(fs::exists(NarrowText(summary.recoveryPath)));
  }
}

TEST_F(RecoveryCopiesTest, TakenNamesGetANumberAndThenOverflow) {
  const std::string stem = "Film-1700000000000-r4";
  const auto path = [&] {
    return fs::path(NarrowText(RecoveryCopyPath(Wide(folder_), u"Film", 1700000000000, 4)))
        .filename()
        .string();
  };
  EXPECT_EQ(path(), stem + ".rhvproj");
  WriteText(folder_ / (stem + ".rhvproj"), "");
  EXPECT_EQ(path(), stem + "-1.rhvproj");
  // A folder or a dangling link takes a name too.
  fs::create_directory(folder_ / (stem + "-1.rhvproj"));
  fs::create_symlink(folder_ / "nowhere", folder_ / (stem + "-2.rhvproj"));
  EXPECT_EQ(path(), stem + "-3.rhvproj");
  for (int n = 3; n < 1000; ++n)
    WriteText(folder_ / (stem + "-" + std::to_string(n) + ".rhvproj"), "");
  EXPECT_EQ(path(), stem + "-overflow.rhvproj");
  EXPECT_EQ(fs::path(NarrowText(RecoveryCopyPath(Wide(folder_), u"Film", -5, 0))).filename(),
            "Film--5-r0.rhvproj");
}

TEST_F(RecoveryCopiesTest, WrittenCopiesReadBackWithTheirHeader) {
  const Project saved = ProjectAt(temp_ / "Film.rhvproj");
  const Project unsaved = ProjectAt({}, u"Sketch");
  for (const Project* project : {&saved, &unsaved}) {
    RecoveryCopySummary written;
    std::string message = "stale";
    const std::int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    ASSERT_TRUE(
        SaveRecoveryCopy(*project, Wide(folder_ / "new" / "deeper"), 12, &written, &message))
        << message;
    EXPECT_EQ(message, "");
    EXPECT_GE(written.savedAtUtcMilliseconds, before);
    EXPECT_EQ(written.documentRevision, 12);
    EXPECT_EQ(written.sourcePath, (*project)->filePath);
    EXPECT_EQ(written.projectName, (*project)->name);
    Json root;
    ASSERT_TRUE(Json::Parse(crl::platform::testing::ReadFile(NarrowText(written.recoveryPath)),
                            &root, &message));
    const Json& header = root.Member("recovery");
    EXPECT_EQ(header.Member("version").IntOr(0), 1);
    EXPECT_EQ(header.Member("sourcePath").StringOr("x"), NarrowText((*project)->filePath));
    EXPECT_EQ(header.Member("documentRevision").IntOr(0), 12);
    Project read;
    RecoveryCopySummary summary;
    ASSERT_TRUE(ReadRecoveryCopy(written.recoveryPath, &read, &summary, &message)) << message;
    EXPECT_EQ(summary.savedAtUtcMilliseconds, written.savedAtUtcMilliseconds);
    EXPECT_EQ(summary.contentHash, written.contentHash);
    EXPECT_EQ(read->name, (*project)->name);
  }
}

TEST_F(RecoveryCopiesTest, RefusedCopiesWriteNothing) {
  testing::SmallProject broken;
  testing::AppendClip(broken.project, broken.sequenceId, broken.audioTrackId, ClipKind::Audio, 999);
  WriteText(temp_ / "file", "x");
  struct Case {
    const Project* project;
    fs::path folder;
    const char* message;
  };
  const Project good = ProjectAt({});
  const Case cases[] = {
      {&good, fs::path(), "A recovery directory is required."},
      {&broken.project, folder_, "The project violates model invariants."},
      {&good, temp_ / "file" / "sub", "The recovery directory could not be created."},
      {&good, temp_ / "file", "The recovery directory could not be created."},
  };
  for (const Case& c : cases) {
    RecoveryCopySummary summary;
    summary.documentRevision = 77;
    std::string message;
    EXPECT_FALSE(SaveRecoveryCopy(*c.project, Wide(c.folder), 1, &summary, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(summary.documentRevision, 77);  // no info for a copy not written
  }
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace rhv::project
