#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "project/file/storage/project_file_access.h"
#include "project/file/storage/recovery_copies.h"
#include "project/model/project.h"
#include "project/model/project_file_fingerprint.h"

namespace rhv::project {

// Runs the slow project file work (opening, saving, recovery copies) on one worker thread, one
// job at a time in the order queued. The worker only ever holds snapshots handed to it and the
// projects it reads; the live document stays with the interface thread, which collects the
// finished jobs with TakeCompleted and applies them itself. Every method but the worker's own
// loop is for the interface thread.
class ProjectIOQueue {
 public:
  enum class JobKind : std::int32_t {
    OpenProject = 0,
    SaveProject = 1,
    OpenRecoveryCopy = 2,
    WriteRecoveryCopy = 3,
    ScanRecoveryFolder = 4,
  };

  struct Job {
    std::uint64_t id = 0;
    JobKind kind = JobKind::OpenProject;
    // The project file (open, save), the recovery copy (open) or the recovery folder.
    std::u16string path;
    // The caller's tag; the revision written into a recovery copy.
    std::uint64_t documentRevision = 0;
    Project project;  // the snapshot to save or copy
    // How many recovery copies of each project the folder keeps.
    std::uint64_t copiesKept = 0;
  };

  struct Completed {
    std::uint64_t jobId = 0;
    JobKind kind = JobKind::OpenProject;
    // For a recovery copy written, the copy's own path.
    std::u16string path;
    std::uint64_t documentRevision = 0;
    bool ok = false;
    Project project;  // the project opened
    // After a save: the fingerprint of the file written, for the live project.
    ProjectFileFingerprint fileStamp;
    ProjectLoadReport loadReport;
    RecoveryCopySummary recoveryInfo;                 // the copy opened or written
    std::vector<RecoveryCopySummary> recoveryCopies;  // the copies a scan kept
    std::string error;
    std::string warning;
  };

  // Starts the worker thread.
  ProjectIOQueue();
  // Runs every job still queued, then ends the worker; finished records nobody took are lost.
  ~ProjectIOQueue();
  ProjectIOQueue(const ProjectIOQueue&) = delete;
  ProjectIOQueue& operator=(const ProjectIOQueue&) = delete;

  // Each answers the job's id, or 0 when the queue is shutting down and the job was dropped.
  std::uint64_t QueueOpen(std::u16string path, std::uint64_t documentRevision);
  std::uint64_t QueueSave(Project snapshot, std::u16string path, std::uint64_t documentRevision);
  std::uint64_t QueueOpenRecovery(std::u16string path, std::uint64_t documentRevision);
  std::uint64_t QueueRecoverySave(Project snapshot, std::u16string folder,
                                  std::uint64_t documentRevision, std::uint64_t copiesKept);
  std::uint64_t QueueRecoveryScan(std::u16string folder, std::uint64_t copiesKept,
                                  std::uint64_t documentRevision);
  std::uint64_t Enqueue(Job job);

  // The records finished since the last call, oldest first.
  std::vector<Completed> TakeCompleted();
  // Blocks until every accepted job has finished.
  void WaitIdle();

 private:
  void Run();
  static Completed Work(Job& job);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::vector<Completed> finished_;
  std::uint64_t nextId_ = 1;
  bool busy_ = false;
  bool stop_ = false;
  // Last, so that it starts after everything it uses exists.
  std::thread worker_;
};

}  // namespace rhv::project
