#include "project/file/worker/project_io_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;
using Kind = ProjectIOQueue::JobKind;

std::u16string Wide(const fs::path& path) {
  return crl::platform::WidenText(path.string());
}

class ProjectIOQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    crl::platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override { crl::platform::SetRuntimeFolderForTesting({}); }

  crl::platform::testing::TempFolder temp_{"rhv-io-queue"};
  crl::platform::testing::TempFolder runtime_{"rhv-io-runtime"};
};

TEST_F(ProjectIOQueueTest, JobsCompleteInQueueOrderAndAreTakenOnce) {
  const fs::path film = temp_ / "Film.rhvproj";
  const fs::path recovery = temp_ / "Autosave";
  testing::SmallProject small;
  ProjectIOQueue queue;
  EXPECT_EQ(queue.QueueSave(small.project, Wide(film), 7), 1u);
  EXPECT_EQ(queue.QueueOpen(Wide(film), 8), 2u);
  EXPECT_EQ(queue.QueueRecoverySave(small.project, Wide(recovery), 9, 20), 3u);
  EXPECT_EQ(queue.QueueRecoveryScan(Wide(recovery), 20, 10), 4u);
  queue.WaitIdle();
  std::vector<ProjectIOQueue::Completed> done = queue.TakeCompleted();
  EXPECT_TRUE(queue.TakeCompleted().empty());
  ASSERT_EQ(done.size(), 4u);
  const Kind kinds[] = {Kind::SaveProject, Kind::OpenProject, Kind::WriteRecoveryCopy,
                        Kind::ScanRecoveryFolder};
  for (std::size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].jobId, i + 1);
    EXPECT_EQ(done[i].kind, kinds[i]);
    EXPECT_EQ(done[i].documentRevision, 7 + i);
    EXPECT_TRUE(done[i].ok) << i << ": " << done[i].error;
  }
  // The save stamps the file written; the live project is the interface thread's to update.
  EXPECT_EQ(done[0].fileStamp, ReadFileFingerprint(Wide(film)));
  EXPECT_TRUE(small.project->filePath.empty());
  EXPECT_FALSE(small.project->diskFingerprint.valid);
  EXPECT_EQ(done[1].project->name, u"Film");
  EXPECT_EQ(done[1].loadReport.readPath, Wide(film));
  EXPECT_EQ(done[2].path, done[2].recoveryInfo.recoveryPath);
  EXPECT_EQ(fs::path(crl::platform::NarrowText(done[2].path)).parent_path(), recovery);
  ASSERT_EQ(done[3].recoveryCopies.size(), 1u);
  EXPECT_EQ(done[3].recoveryCopies[0].recoveryPath, done[2].path);

  EXPECT_EQ(queue.QueueOpenRecovery(done[2].path, 11), 5u);
  queue.WaitIdle();
  const std::vector<ProjectIOQueue::Completed> opened = queue.TakeCompleted();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].ok) << opened[0].error;
  EXPECT_EQ(opened[0].kind, Kind::OpenRecoveryCopy);
  EXPECT_EQ(opened[0].recoveryInfo.documentRevision, 9);
  EXPECT_EQ(opened[0].loadReport.readPath, done[2].path);
  EXPECT_TRUE(opened[0].project->modified);
}

TEST_F(ProjectIOQueueTest, FailuresCompleteWithTheirMessageAndLeaveTheLiveProjectAlone) {
  const fs::path film = temp_ / "Film.rhvproj";
  testing::SmallProject small;
  std::string message;
  ASSERT_TRUE(SaveProjectToPath(small.project, Wide(film), &message)) << message;
  const Project live = small.project;
  crl::platform::testing::WriteText(film, "changed by another program");
  const fs::path notAFolder = temp_ / "file";
  crl::platform::testing::WriteText(notAFolder, "x");

  ProjectIOQueue queue;
  queue.QueueSave(live, Wide(film), 1);
  queue.QueueRecoveryScan(Wide(notAFolder), 20, 2);
  queue.QueueOpen(Wide(temp_ / "missing.rhvproj"), 3);
  queue.WaitIdle();
  const std::vector<ProjectIOQueue::Completed> done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_FALSE(done[0].ok);
  EXPECT_EQ(done[0].error,
            "The project file changed on disk since it was opened or last saved. Use Save As... "
            "to preserve both versions.");
  EXPECT_FALSE(done[0].fileStamp.valid);
  EXPECT_TRUE(live.SharesDataWith(small.project));
  EXPECT_EQ(crl::platform::testing::ReadFile(film), "changed by another program");
  EXPECT_FALSE(done[1].ok);
  EXPECT_EQ(done[1].error, "The recovery directory could not be inspected.");
  EXPECT_FALSE(done[2].ok);
  EXPECT_FALSE(done[2].error.empty());
}

TEST_F(ProjectIOQueueTest, ShuttingDownRunsEveryAcceptedJob) {
  const fs::path recovery = temp_ / "Autosave";
  testing::SmallProject small;
  {
    ProjectIOQueue queue;
    for (std::uint64_t revision = 1; revision <= 5; ++revision)
      EXPECT_EQ(queue.QueueRecoverySave(small.project, Wide(recovery), revision, 20), revision);
  }
  std::size_t copies = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(recovery))
    copies += entry.path().extension() == ".rhvproj" ? 1 : 0;
  EXPECT_EQ(copies, 5u);
}

TEST_F(ProjectIOQueueTest, RecoveryCopiesArePrunedPerProject) {
  const fs::path recovery = temp_ / "Autosave";
  testing::SmallProject a;
  a.project.SetPath(Wide(temp_ / "A.rhvproj"));
  testing::SmallProject b;
  b.project.SetPath(Wide(temp_ / "B.rhvproj"));
  ProjectIOQueue queue;
  // The busy project's copies must not push out the quiet one's only copy.
  queue.QueueRecoverySave(b.project, Wide(recovery), 1, 2);
  for (std::uint64_t revision = 1; revision <= 4; ++revision)
    queue.QueueRecoverySave(a.project, Wide(recovery), revision, 2);
  queue.QueueRecoveryScan(Wide(recovery), 2, 0);
  queue.WaitIdle();
  const std::vector<ProjectIOQueue::Completed> done = queue.TakeCompleted();
  ASSERT_EQ(done.size(), 6u);
  std::size_t ofA = 0;
  std::size_t ofB = 0;
  for (const RecoveryCopySummary& copy : done.back().recoveryCopies) {
    ofA += copy.sourcePath == a.project->filePath ? 1 : 0;
    ofB += copy.sourcePath == b.project->filePath ? 1 : 0;
  }
  EXPECT_EQ(ofA, 2u);
  EXPECT_EQ(ofB, 1u);
}

}  // namespace
}  // namespace rhv::project
