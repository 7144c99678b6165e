#include "project/file/worker/project_io_queue.h"

#include <utility>

#include "platform/threads/thread_start.h"

namespace rhv::project {

ProjectIOQueue::ProjectIOQueue()
    : worker_(crl::platform::StartThread({"project-io"}, [this] { Run(); })) {}

ProjectIOQueue::~ProjectIOQueue() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

namespace {

ProjectIOQueue::Job MakeJob(ProjectIOQueue::JobKind kind, std::u16string path,
                            std::uint64_t documentRevision, Project project = Project(),
                            std::uint64_t copiesKept = 0) {
  ProjectIOQueue::Job job;
  job.kind = kind;
  job.path = std::move(path);
  job.documentRevision = documentRevision;
  job.project = std::move(project);
  job.copiesKept = copiesKept;
  return job;
}

}  // namespace

std::uint64_t ProjectIOQueue::QueueOpen(std::u16string path, std::uint64_t documentRevision) {
  return Enqueue(MakeJob(JobKind::OpenProject, std::move(path), documentRevision));
}

std::uint64_t ProjectIOQueue::QueueSave(Project snapshot, std::u16string path,
                                        std::uint64_t documentRevision) {
  return Enqueue(
      MakeJob(JobKind::SaveProject, std::move(path), documentRevision, std::move(snapshot)));
}

std::uint64_t ProjectIOQueue::QueueOpenRecovery(std::u16string path,
                                                std::uint64_t documentRevision) {
  return Enqueue(MakeJob(JobKind::OpenRecoveryCopy, std::move(path), documentRevision));
}

std::uint64_t ProjectIOQueue::QueueRecoverySave(Project snapshot, std::u16string folder,
                                                std::uint64_t documentRevision,
                                                std::uint64_t copiesKept) {
  return Enqueue(MakeJob(JobKind::WriteRecoveryCopy, std::move(folder), documentRevision,
                         std::move(snapshot), copiesKept));
}

std::uint64_t ProjectIOQueue::QueueRecoveryScan(std::u16string folder, std::uint64_t copiesKept,
                                                std::uint64_t documentRevision) {
  return Enqueue(MakeJob(JobKind::ScanRecoveryFolder, std::move(folder), documentRevision,
                         Project(), copiesKept));
}

std::uint64_t ProjectIOQueue::Enqueue(Job job) {
  std::uint64_t id = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return 0;
    id = nextId_++;
    job.id = id;
    queue_.push_back(std::move(job));
    busy_ = true;
  }
  changed_.notify_all();
  return id;
}

std::vector<ProjectIOQueue::Completed> ProjectIOQueue::TakeCompleted() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Completed> taken = std::move(finished_);
  finished_.clear();
  return taken;
}

void ProjectIOQueue::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void ProjectIOQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // A stop request still runs what was accepted before it.
    if (queue_.empty()) {
      busy_ = false;
      changed_.notify_all();
      return;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Completed done = Work(job);
    // The job's snapshot goes before the lock is taken again, so that the last reference to a
    // large document is never dropped while others wait.
    job = Job();
    lock.lock();
    finished_.push_back(std::move(done));
    if (queue_.empty()) busy_ = false;
    changed_.notify_all();
  }
}

ProjectIOQueue::Completed ProjectIOQueue::Work(Job& job) {
  Completed done;
  done.jobId = job.id;
  done.kind = job.kind;
  done.path = job.path;
  done.documentRevision = job.documentRevision;
  switch (job.kind) {
    case JobKind::OpenProject:
      done.ok = OpenProjectFile(job.path, &done.project, &done.loadReport, &done.error);
      break;
    case JobKind::SaveProject:
      job.project.SetPath(job.path);
      done.ok = SaveProjectToPath(job.project, job.path, &done.error, &done.warning);
      if (done.ok) done.fileStamp = job.project->diskFingerprint;
      break;
    case JobKind::OpenRecoveryCopy:
      done.ok = ReadRecoveryCopy(job.path, &done.project, &done.recoveryInfo, &done.error,
                                 &done.loadReport);
      break;
    case JobKind::WriteRecoveryCopy:
      done.ok = SaveRecoveryCopy(job.project, job.path, job.documentRevision, &done.recoveryInfo,
                                 &done.error);
      if (done.ok) {
        done.path = done.recoveryInfo.recoveryPath;
        // Pruning is housekeeping: the copy is written whatever the listing finds.
        ListRecoveryCopies(job.path, job.copiesKept);
      }
      break;
    case JobKind::ScanRecoveryFolder:
      done.recoveryCopies = ListRecoveryCopies(job.path, job.copiesKept, &done.error);
      done.ok = done.error.empty();
      break;
  }
  return done;
}

}  // namespace rhv::project
