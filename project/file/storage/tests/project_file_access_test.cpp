#include "project/file/storage/project_file_access.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/tests/storage_test_paths.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using crl::platform::NarrowText;
using crl::platform::WidenText;
using std::chrono::milliseconds;

class ProjectFileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    ASSERT_FALSE(runtime_.path().empty());
    crl::platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override { crl::platform::SetRuntimeFolderForTesting({}); }

  crl::platform::testing::TempFolder temp_{"rhv-project-file"};
  crl::platform::testing::TempFolder runtime_{"rhv-runtime"};
};

TEST_F(ProjectFileAccessTest, CanonicalPathsResolveWhatExistsAndNormaliseTheRest) {
  fs::create_directory(temp_ / "real");
  fs::create_directory_symlink(temp_ / "real", temp_ / "link");
  const fs::path base = fs::canonical(temp_.path());
  struct Case {
    fs::path path;
    fs::path canonical;
  };
  const Case cases[] = {
      {temp_ / "link" / "Film.rhvproj", base / "real" / "Film.rhvproj"},
      {temp_ / "real" / ".." / "real" / "Film.rhvproj", base / "real" / "Film.rhvproj"},
      {temp_ / "missing" / "a" / ".." / "Film.rhvproj", base / "missing" / "Film.rhvproj"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowText(CanonicalFilePath(Wide(c.path))), c.canonical.string()) << c.path;
    EXPECT_EQ(NormalizedProjectPath(Wide(c.path)), CanonicalFilePath(Wide(c.path))) << c.path;
  }
  // A relative path is made absolute.
  EXPECT_EQ(NarrowText(CanonicalFilePath(u"x/../Film.rhvproj")).front(), '/');
  EXPECT_EQ(CanonicalFilePath(u""), u"");
}

TEST_F(ProjectFileAccessTest, LockNamesFollowTheFileAndKeepLetterCase) {
  const fs::path film = temp_ / "Film.rhvproj";
  const std::u16string name = ProjectSaveLock::NameFor(Wide(film));
  const std::u16string prefix = u"Local\\Reelhaven.ProjectSave.";
  ASSERT_EQ(name.substr(0, prefix.size()), prefix);
  const std::string hex = NarrowText(name.substr(prefix.size()));
  EXPECT_NE(hex.front(), '0');  // no leading zeros
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The hash is FNV-1a over the normalised path's bytes.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : NarrowText(NormalizedProjectPath(Wide(film)))) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  std::ostringstream expected;
  expected << std::hex << hash;
  EXPECT_EQ(hex, expected.str());
  // Two spellings of one file share the lock; Linux names that differ in case are two files.
  EXPECT_EQ(ProjectSaveLock::NameFor(Wide(temp_ / "sub" / ".." / "Film.rhvproj")), name);
  EXPECT_NE(ProjectSaveLock::NameFor(Wide(temp_ / "FILM.RHVPROJ")), name);
}

// Runs `body` in a child process that reports on a pipe once it holds what it holds; the parent
// reads that report and gets the child's pid.
pid_t StartChild(const std::function<char()>& body, char* report) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char answer = body();
    (void)!write(ready[1], &answer, 1);
    for (;;)
      pause();  // Holds on until killed.
  }
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  if (poll(&p, 1, 10000) != 1 || read(ready[0], report, 1) != 1) *report = 0;
  close(ready[0]);
  return child;
}

TEST_F(ProjectFileAccessTest, TheSaveLockExcludesOtherProcessesAndDiesWithItsHolder) {
  const std::u16string film = Wide(temp_ / "Film.rhvproj");
  char held = 0;
  const pid_t child = StartChild(
      [&] {
        static ProjectSaveLock* lock = new ProjectSaveLock(film, milliseconds(0));
        return lock->owned() ? 'y' : 'n';
      },
      &held);
  ASSERT_GT(child, 0);
  EXPECT_EQ(held, 'y');
  {
    const ProjectSaveLock waiting(film, milliseconds(50));
    EXPECT_TRUE(waiting.created());
    EXPECT_FALSE(waiting.owned());
    // Another project is not held up.
    EXPECT_TRUE(ProjectSaveLock(Wide(temp_ / "Other.rhvproj"), milliseconds(0)).owned());
  }
  ASSERT_EQ(kill(child, SIGKILL), 0);
  // The kernel drops the dead holder's lock; the wait ends as soon as it does.
  EXPECT_TRUE(ProjectSaveLock(film, milliseconds(10000)).owned());
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
}

TEST_F(ProjectFileAccessTest, TwoProcessesSavingOneFileNeverInterleave) {
  const std::u16string film = Wide(temp_ / "Film.rhvproj");
  const fs::path log = temp_ / "log";
  // Each save writes its start and its end as two separate appends under the lock.
  const auto saves = [&](char who) {
    for (int i = 0; i < 40; ++i) {
      const ProjectSaveLock lock(film, milliseconds(10000));
      if (!lock.owned()) return false;
      const int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
      const char begin[2] = {who, '<'};
      const char end[2] = {who, '>'};
      const bool ok = write(fd, begin, 2) == 2 && (usleep(100), true) && write(fd, end, 2) == 2;
      close(fd);
      if (!ok) return false;
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(saves('b') ? 0 : 1);
  EXPECT_TRUE(saves('a'));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string text = crl::platform::testing::ReadFile(log);
  ASSERT_EQ(text.size(), 80u * 4);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    EXPECT_EQ(text[i + 1], '<');
    EXPECT_EQ(text[i + 3], '>');
    EXPECT_EQ(text[i], text[i + 2]) << "a save began inside another at byte " << i;
  }
}

// The runtime folder is a small memory file system that lives as long as the session: the save
// locks of every project ever saved must not each leave a file there.
TEST_F(ProjectFileAccessTest, TheSaveLocksOfEveryFileShareOneLockFile) {
  for (int i = 0; i < 20; ++i) {
    const ProjectSaveLock lock(Wide(temp_ / ("Film " + std::to_string(i) + ".rhvproj")),
                               milliseconds(0));
    EXPECT_TRUE(lock.owned()) << i;
  }
  // Held side by side, the locks of two files still leave each other alone.
  const ProjectSaveLock first(Wide(temp_ / "A.rhvproj"), milliseconds(0));
  const ProjectSaveLock second(Wide(temp_ / "B.rhvproj"), milliseconds(0));
  EXPECT_TRUE(first.owned());
  EXPECT_TRUE(second.owned());
  EXPECT_FALSE(ProjectSaveLock(Wide(temp_ / "A.rhvproj"), milliseconds(0)).owned());
  EXPECT_EQ(runtime_.Names(), std::vector<std::string>{"Reelhaven.ProjectSave.lock"});
}

TEST_F(ProjectFileAccessTest, WithoutARuntimeFolderTheLockIsNotCreated) {
  crl::platform::SetRuntimeFolderForTesting(temp_ / "missing");
  const ProjectSaveLock lock(Wide(temp_ / "Film.rhvproj"), milliseconds(0));
  EXPECT_FALSE(lock.created());
  EXPECT_FALSE(lock.owned());
}

TEST_F(ProjectFileAccessTest, RecognisesLeftOverTemporaries) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {"Film.tmp-3fa9.rhvproj", true},  {"Film.tmp-0.rhvproj", true},
      {"Film.tmp-3FA9.rhvproj", false}, {"Film.tmp-.rhvproj", false},
      {".tmp-3fa9.rhvproj", false},     {"Film.tmp-3fa9x.rhvproj", false},
      {"Film.rhvproj", false},          {"Film.tmp-3fa9.json", true},
  };
  for (const auto& c : cases) {
    // The target need not exist.
    EXPECT_EQ(IsAtomicWriteTemporary(Wide(temp_ / c.name)), c.temporary) << c.name;
  }
}

TEST_F(ProjectFileAccessTest, FingerprintsDescribeTheBytes) {
  const ProjectFileFingerprint empty = MakeFileFingerprint(u"/a/b.rhvproj", "");
  EXPECT_EQ(empty.hash, 0xcbf29ce484222325ULL);
  EXPECT_TRUE(empty.valid);
  const ProjectFileFingerprint a = MakeFileFingerprint(u"/a/b.rhvproj", "a");
  EXPECT_EQ(a.hash, 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(a.size, 1);
  EXPECT_EQ(a.path, u"/a/b.rhvproj");

  const fs::path file = temp_ / "Film.rhvproj";
  EXPECT_EQ(ReadFileFingerprint(Wide(file)), ProjectFileFingerprint());
  crl::platform::testing::WriteText(file, "a");
  const ProjectFileFingerprint read = ReadFileFingerprint(Wide(file));
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(read.hash, a.hash);
  EXPECT_TRUE(SameFileFingerprint(
      read, MakeFileFingerprint(Wide(temp_ / "x" / ".." / "Film.rhvproj"), "a")));
  EXPECT_FALSE(SameFileFingerprint(read, MakeFileFingerprint(Wide(file), "b")));
  EXPECT_FALSE(SameFileFingerprint(ProjectFileFingerprint(), ProjectFileFingerprint()));
}

std::string DocumentText(const Project& project) {
  return WriteProjectDocument(project).Dump();
}

TEST_F(ProjectFileAccessTest, OpensTheFileOrFallsBackToItsBackup) {
  testing::SmallProject small;
  const std::string good = DocumentText(small.project);
  std::string newer = good;
  newer.replace(newer.find("\"version\":12"), 12, "\"version\":13");
  const std::string corrupt = "{\"version\":12,";
  const fs::path film = temp_ / "Film.rhvproj";
  const fs::path backup = temp_ / "Film.rhvproj.bak";
  struct Case {
    const char* name;
    const char* primary;  // nullptr: no file
    const char* backup;
    bool opens;
    bool usedBackup;
    std::string message;  // start of the message on failure, or of the primary error
  };
  const Case cases[] = {
      {"the file itself", good.c_str(), corrupt.c_str(), true, false, ""},
      {"a corrupt file with a good backup", corrupt.c_str(), good.c_str(), true, true, ""},
      {"a missing file with a good backup", nullptr, good.c_str(), true, true,
       "The project file could not be read."},
      {"both corrupt", corrupt.c_str(), "[]", false, false, "Primary project: "},
      // The newer file must not be replaced by older content at the next save.
      {"a newer file with a good backup", newer.c_str(), good.c_str(), false, false,
       "This project was saved by a newer version of RHV. Update RHV to open it."},
  };
  for (const Case& c : cases) {
    fs::remove(film);
    if (c.primary != nullptr) crl::platform::testing::WriteText(film, c.primary);
    crl::platform::testing::WriteText(backup, c.backup);
    Project project;
    const Project before = project;
    ProjectLoadReport report;
    std::string message;
    EXPECT_EQ(OpenProjectFile(Wide(film), &project, &report, &message), c.opens) << c.name;
    if (!c.opens) {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
      EXPECT_TRUE(project.SharesDataWith(before)) << c.name;
      continue;
    }
    EXPECT_EQ(report.usedBackup, c.usedBackup) << c.name;
    EXPECT_EQ(report.readPath, c.usedBackup ? Wide(backup) : Wide(film)) << c.name;
    EXPECT_EQ(report.version, 12) << c.name;
    EXPECT_EQ(project->filePath, Wide(film)) << c.name;  // the next save writes the file itself
    EXPECT_EQ(project->modified, c.usedBackup) << c.name;
    EXPECT_EQ(project.sequences().size(), 1u) << c.name;
    // The fingerprint is that of the file now at the path, so a save notices what is there.
    EXPECT_EQ(project->diskFingerprint, ReadFileFingerprint(Wide(film))) << c.name;
    if (c.usedBackup) {
      EXPECT_FALSE(report.primaryError.empty()) << c.name;
      EXPECT_EQ(report.primaryError.substr(0, c.message.size()), c.message) << c.name;
    } else {
      EXPECT_TRUE(report.primaryError.empty()) << c.name;
    }
  }
  std::string message;
  Project project;
  EXPECT_FALSE(OpenProjectFile(u"", &project, nullptr, &message));
  EXPECT_EQ(message, "A project path and destination are required.");
  EXPECT_FALSE(OpenProjectFile(Wide(film), nullptr, nullptr, &message));
  EXPECT_EQ(message, "A project path and destination are required.");
}

}  // namespace
}  // namespace rhv::project
