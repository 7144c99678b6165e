#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/killed_writer.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/project_file_access.h"
#include "project/file/storage/tests/storage_test_paths.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using crl::platform::testing::ReadFile;
using crl::platform::testing::WriteText;

constexpr char kChangedOnDisk[] =
    "The project file changed on disk since it was opened or last saved. Use Save As... to "
    "preserve both versions.";

class ProjectFileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    crl::platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override { crl::platform::SetRuntimeFolderForTesting({}); }

  // The project with its first sequence renamed, so that two saves write different bytes.
  static void Rename(Project& project, std::u16string name) {
    project.DetachSequences().front().Detach().settings.name = std::move(name);
  }

  crl::platform::testing::TempFolder temp_{"rhv-project-save"};
  crl::platform::testing::TempFolder runtime_{"rhv-save-runtime"};
};

TEST_F(ProjectFileSaveTest, SavesTakeTheFileNameStampAndKeepABackup) {
  const fs::path film = temp_ / "Summer Reel.rhvproj";
  const fs::path backup = temp_ / "Summer Reel.rhvproj.bak";
  testing::SmallProject small;
  Project& project = small.project;
  project.SetModified(true);
  std::string message = "stale";
  std::string warning = "stale";
  ASSERT_TRUE(SaveProjectToPath(project, Wide(film), &message, &warning)) << message;
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(warning.empty());
  EXPECT_EQ(project->name, u"Summer Reel");
  EXPECT_EQ(project->filePath, Wide(film));
  EXPECT_FALSE(project->modified);
  EXPECT_EQ(project->diskFingerprint, ReadFileFingerprint(Wide(film)));
  const std::string first = ReadFile(film);
  EXPECT_NE(first.find("\"name\":\"Summer Reel\""), std::string::npos);
  EXPECT_EQ(first.find('\n'), std::string::npos);  // no indentation
  // The first save leaves a backup identical to the file.
  EXPECT_EQ(ReadFile(backup), first);

  // The stamp of the first save matches the file, so the next save goes through; the backup
  // then holds the previous version.
  Rename(project, u"Second");
  ASSERT_TRUE(SaveProjectToPath(project, Wide(film), &message, &warning)) << message;
  EXPECT_EQ(ReadFile(backup), first);
  EXPECT_NE(ReadFile(film), first);

  Project opened;
  ASSERT_TRUE(OpenProjectFile(Wide(film), &opened, nullptr, &message)) << message;
  EXPECT_EQ(opened.sequences().front()->settings.name, u"Second");
  EXPECT_EQ(opened->name, u"Summer Reel");
}

TEST_F(ProjectFileSaveTest, ASaveNeverOverwritesAnotherProgramsChange) {
  const fs::path film = temp_ / "Film.rhvproj";
  const fs::path other = temp_ / "Other.rhvproj";
  testing::SmallProject small;
  Project& project = small.project;
  std::string message;
  ASSERT_TRUE(SaveProjectToPath(project, Wide(film), &message)) << message;
  WriteText(film, "edited elsewhere");
  project.SetModified(true);
  const Project before = project;
  EXPECT_FALSE(SaveProjectToPath(project, Wide(film), &message));
  EXPECT_EQ(message, kChangedOnDisk);
  EXPECT_TRUE(project.SharesDataWith(before));
  EXPECT_EQ(ReadFile(film), "edited elsewhere");
  // Save As to another file goes through and makes that file the project's.
  ASSERT_TRUE(SaveProjectToPath(project, Wide(other), &message)) << message;
  EXPECT_EQ(project->diskFingerprint, ReadFileFingerprint(Wide(other)));
  EXPECT_EQ(project->name, u"Other");
  Rename(project, u"Again");
  EXPECT_TRUE(SaveProjectToPath(project, Wide(other), &message)) << message;

  // A file deleted since does not hold the save up.
  fs::remove(other);
  EXPECT_TRUE(SaveProjectToPath(project, Wide(other), &message)) << message;
  EXPECT_TRUE(fs::is_regular_file(other));
}

TEST_F(ProjectFileSaveTest, RefusalsChangeNothing) {
  testing::SmallProject small;
  // A clip whose media item the project lacks breaks the consistency check.
  testing::AppendClip(small.project, small.sequenceId, small.audioTrackId, ClipKind::Audio, 999);
  const Project broken = small.project;
  std::string message;
  EXPECT_FALSE(SaveProjectToPath(small.project, u"", &message));
  EXPECT_EQ(message, "A project path is required.");
  EXPECT_FALSE(SaveProjectToPath(small.project, Wide(temp_ / "Film.rhvproj"), &message));
  EXPECT_EQ(message, "The project violates model invariants.");
  EXPECT_TRUE(small.project.SharesDataWith(broken));
  EXPECT_FALSE(fs::exists(temp_ / "Film.rhvproj"));

  testing::SmallProject good;
  fs::create_directory(temp_ / "folder.rhvproj");
  EXPECT_FALSE(SaveProjectToPath(good.project, Wide(temp_ / "folder.rhvproj"), &message));
  EXPECT_EQ(message, "The project file could not be written.");
  EXPECT_TRUE(good.project->filePath.empty());
}

TEST_F(ProjectFileSaveTest, ABackupNameTakenByAnythingButAFileIsReplacedOrWarnedAbout) {
  const fs::path film = temp_ / "Film.rhvproj";
  const fs::path elsewhere = temp_ / "elsewhere";
  WriteText(elsewhere, "keep me");
  fs::create_symlink(elsewhere, temp_ / "Film.rhvproj.bak");
  testing::SmallProject small;
  std::string message;
  std::string warning;
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(film), &message, &warning)) << message;
  EXPECT_TRUE(warning.empty());
  // The link was replaced by a copy, never written through.
  EXPECT_FALSE(fs::is_symlink(temp_ / "Film.rhvproj.bak"));
  EXPECT_EQ(ReadFile(temp_ / "Film.rhvproj.bak"), ReadFile(film));
  EXPECT_EQ(ReadFile(elsewhere), "keep me");

  const fs::path second = temp_ / "Second.rhvproj";
  fs::create_directory(temp_ / "Second.rhvproj.bak");
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(second), &message, &warning)) << message;
  EXPECT_EQ(warning, "Saved, but no recovery backup could be written.");
  EXPECT_FALSE(small.project->modified);
}

// Saves killed part-way leave their temporary files behind; the next save of the same file,
// which alone may write it while it holds the save lock, clears them away.
TEST_F(ProjectFileSaveTest, ASaveRemovesTheTemporariesKilledSavesOfItsFileLeft) {
  const fs::path film = temp_ / "Film.rhvproj";
  const fs::path stale[] = {
      temp_ / "Film.tmp-0a1b2c3d.rhvproj",
      temp_ / "Film.tmp-0a1b2c3d1f.rhvproj",
      temp_ / "Film.rhvproj.recovery-0a1b2c3d2.tmp",
      // The copy that makes the first backup.
      temp_ / "Film.rhvproj.bak.recovery-0a1b2c3d3.tmp",
  };
  const fs::path kept[] = {
      temp_ / "Other.tmp-0a1b2c3d.rhvproj",
      temp_ / "Film.tmp-notes.rhvproj",
      temp_ / "Film.tmp-0A1B.rhvproj",
      temp_ / "Film.rhvproj.tmp-0a1b",
  };
  for (const fs::path& file : stale)
    WriteText(file, "cut off");
  for (const fs::path& file : kept)
    WriteText(file, "someone's");
  // A link bearing a temporary's name was not left by a save.
  fs::create_symlink(temp_ / "elsewhere", temp_ / "Film.tmp-0a1b2c3d4.rhvproj");

  testing::SmallProject small;
  std::string message;
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(film), &message)) << message;
  for (const fs::path& file : stale)
    EXPECT_FALSE(fs::exists(file)) << file;
  for (const fs::path& file : kept)
    EXPECT_EQ(ReadFile(file), "someone's") << file;
  EXPECT_TRUE(fs::is_symlink(temp_ / "Film.tmp-0a1b2c3d4.rhvproj"));

  // A save that goes on without the lock (no runtime folder to hold it in) cannot tell them from
  // another editor's save in progress: they stay.
  WriteText(stale[0], "being written");
  crl::platform::SetRuntimeFolderForTesting(temp_ / "missing");
  Rename(small.project, u"Unlocked");
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(film), &message)) << message;
  EXPECT_EQ(ReadFile(stale[0]), "being written");
}

TEST_F(ProjectFileSaveTest, AFileWithAByteOrderMarkLoads) {
  const fs::path film = temp_ / "Film.rhvproj";
  testing::SmallProject small;
  WriteText(film, "\xEF\xBB\xBF" + WriteProjectDocument(small.project).Dump());
  Project project;
  std::string message;
  ASSERT_TRUE(LoadProjectFile(Wide(film), &project, &message, nullptr)) << message;
  EXPECT_EQ(project->diskFingerprint, ReadFileFingerprint(Wide(film)));
  EXPECT_FALSE(LoadProjectFile(Wide(temp_ / "missing.rhvproj"), &project, &message, nullptr));
  EXPECT_EQ(message, "The project file could not be read.");
}

// A save killed at any moment leaves a file that opens by itself, with the old content or the
// new, never a mixture or a cut-off file.
TEST_F(ProjectFileSaveTest, ASaveKilledAtAnyMomentLeavesAFileThatOpens) {
  // A save's flushes cost nothing on a memory file system, which keeps the many rounds quick;
  // what a kill leaves behind does not depend on them.
  std::error_code error;
  const crl::platform::testing::TempFolder quick(
      "rhv-killed-save",
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path());
  ASSERT_FALSE(quick.path().empty());
  const fs::path film = quick / "Film.rhvproj";
  testing::SmallProject small;
  std::string message;
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(film), &message)) << message;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    // Lives on in the child process, which saves it again and again under new names.
    Project saving;
    const std::string failure = crl::platform::testing::KillPartWayThroughAStep(
        [&](int n) {
          if (n == 0 && !OpenProjectFile(Wide(film), &saving)) return false;
          Rename(saving, u"Round " + crl::platform::WidenText(std::to_string(n)));
          return SaveProjectToPath(saving, Wide(film));
        },
        (round + 0.5) / kRounds);
    ASSERT_EQ(failure, "") << "round " << round;
    Project project;
    ProjectLoadReport report;
    ASSERT_TRUE(LoadProjectFile(Wide(film), &project, &message, &report))
        << "round " << round << ": " << message;
    const std::u16string name = project.sequences().front()->settings.name;
    EXPECT_TRUE(name == u"Sequence 01" || name.starts_with(u"Round ")) << "round " << round;
  }
}

}  // namespace
}  // namespace rhv::project
