#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "export/queue/export_job_result.h"
#include "export/request/export_request.h"
#include "export/telemetry/export_telemetry.h"
#include "gpu/governor/media_work_governor.h"
#include "media/video/video_frame.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {
class SourceByteCache;
}

namespace rhv::exporting {

// What Status reports of the running (or last) job.
struct ExportQueueStatus {
  std::u16string stage;
  std::int32_t phaseIndex = 0;
  std::int32_t phaseCount = 0;
  bool hardwareDecoded = false;
  bool hardwareAdapter = false;
  bool hardwareEncoder = false;
  std::uint64_t sourceCacheBudget = 0;
  std::uint64_t sourceCacheBytes = 0;
  std::uint64_t sourcesPreRead = 0;
  double preReadSeconds = 0.0;
  double framesPerSecond = 0.0;
  bool cpuMeasured = false;
  double cpuSeconds = 0.0;
  double busyCores = 0.0;
  bool videoMemorySampled = false;
  std::uint64_t lowestVideoMemoryBudget = 0;
  std::uint64_t firstVideoMemoryUsage = 0;
  std::uint64_t peakVideoMemoryUsage = 0;
  std::uint64_t videoMemoryGrowth = 0;
  ExportTelemetry::Snapshot telemetry;
};

// The newest rendered frame of the running job, for a live preview.
struct ExportPreviewFrame {
  std::optional<media::VideoFrame> picture;
  std::int64_t frameIndex = 0;
  std::int64_t frameCount = 0;
  std::int64_t sequenceTime = 0;
  bool present = false;
};

// Runs export jobs one at a time on a worker thread of its own. There is no backlog: a job is
// accepted only while the queue is idle. Callers on any thread submit, cancel, read progress and
// status, take preview frames and collect the completed records; the job itself runs through
// the runner given at construction (the export job run), which reaches the queue through the
// job-side calls below.
class ExportQueue {
 public:
  using Completed = ExportJobCompleted;
  // Carries out one job on the worker; everything the job reports travels in its result.
  using JobRunner = std::function<Completed(ExportRequest request, ExportQueue& queue)>;

  // Starts the worker; a failure to start it throws the platform's thread error.
  explicit ExportQueue(JobRunner runner);
  // Cancels a running job and waits for it; a pending request is dropped and leaves no record.
  ~ExportQueue();
  ExportQueue(const ExportQueue&) = delete;
  ExportQueue& operator=(const ExportQueue&) = delete;

  // False, discarding the request, without a sequence, without an absolute output path, after
  // shutdown, or while a job is pending or running.
  bool Submit(ExportRequest request);
  void Cancel();
  bool IsBusy() const;
  double Progress() const;
  double ElapsedSeconds() const;
  double RemainingSeconds() const;
  void SetPreviewFramesEnabled(bool enabled);
  // Moves the queue's active mark to the new governor and kind at once when a job runs.
  void SetWorkGovernor(media::MediaWorkGovernor* governor, media::MediaWorkKind kind);
  // A running job keeps the device and cache it took at its start.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                         media::SourceByteCache* cache);
  void SetStagingJournalFolder(std::u16string folder);
  ExportQueueStatus Status() const;
  std::vector<Completed> TakeCompleted();
  ExportPreviewFrame TakePreviewFrame();
  // Incremented whenever a new preview frame is stored.
  std::uint64_t PreviewCounter() const { return previewCounter_.load(); }
  // Returns once no request is pending and the last job's record is in the completed list.
  void WaitIdle();

  // ---- job side: called by the runner on the worker thread -------------------------------
  const std::atomic<bool>& CancelFlag() const { return cancel_; }
  bool CancelRequested() const { return cancel_.load(); }
  std::pair<std::shared_ptr<crl::ui::GraphicsDevice>, media::SourceByteCache*> JobDevice() const;
  std::u16string StagingJournalFolder() const;
  std::pair<media::MediaWorkGovernor*, media::MediaWorkKind> WorkGovernor() const;
  bool PreviewFramesEnabled() const { return previewsEnabled_.load(); }
  ExportTelemetry& Telemetry() { return telemetry_; }
  // Progress, elapsed and remaining seconds, written by the job alone and read without a lock.
  void SetProgress(double progress);
  void SetElapsedSeconds(double seconds);
  void SetRemainingSeconds(double seconds);
  // Changes the status under the queue lock.
  void UpdateStatus(const std::function<void(ExportQueueStatus&)>& change);
  // Stores the frame unless previews were switched off meanwhile.
  void StorePreviewFrame(ExportPreviewFrame frame);

 private:
  void WorkerMain();

  JobRunner runner_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::optional<ExportRequest> pending_;
  std::vector<Completed> completed_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  media::SourceByteCache* cache_ = nullptr;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> busy_{false};
  media::MediaWorkGovernor* governor_ = nullptr;
  media::MediaWorkKind workKind_ = media::MediaWorkKind::BackgroundExport;
  std::atomic<double> progress_{0.0};
  std::atomic<double> elapsed_{0.0};
  std::atomic<double> remaining_{0.0};
  std::atomic<bool> previewsEnabled_{false};
  std::atomic<std::uint64_t> previewCounter_{0};
  ExportPreviewFrame preview_;
  ExportQueueStatus status_;
  ExportTelemetry telemetry_;
  std::u16string journalFolder_;
  bool shutdown_ = false;
  // From taking a request until its record is in the completed list: the busy flag drops a
  // moment before the record arrives, so WaitIdle waits for this instead.
  bool jobOpen_ = false;
  std::thread worker_;  // last: starts once every member above exists
};

}  // namespace rhv::exporting
