#include "export/queue/export_queue.h"

#include <utility>

#include "platform/threads/thread_start.h"

namespace rhv::exporting {
namespace {

ExportQueueStatus FreshExportQueueStatus() {
  ExportQueueStatus status;
  status.telemetry.workKind = static_cast<std::int32_t>(media::MediaWorkKind::BackgroundExport);
  status.telemetry.currentStage = 4;
  return status;
}

}  // namespace

ExportQueue::ExportQueue(JobRunner runner)
    : runner_(std::move(runner)), status_(FreshExportQueueStatus()) {
  worker_ = crl::platform::StartThread({"export-queue"}, [this] { WorkerMain(); });
}

ExportQueue::~ExportQueue() {
  cancel_.store(true);
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    pending_.reset();
  }
  work_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool ExportQueue::Submit(ExportRequest request) {
  if (request.sequenceId == 0 || !IsAbsoluteExportPath(request.outputPath)) return false;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_ || busy_.load() || pending_.has_value()) return false;
    cancel_.store(false);
    progress_.store(0.0);
    elapsed_.store(0.0);
    remaining_.store(0.0);
    preview_ = ExportPreviewFrame{};
    previewCounter_.store(0);
    status_ = FreshExportQueueStatus();
    const bool twoPass = request.settings.rateControl == 1 && !request.settings.exportAsSequence;
    status_.phaseIndex = 1;
    status_.phaseCount = twoPass ? 2 : 1;
    pending_.emplace(std::move(request));
  }
  work_.notify_all();
  return true;
}

void ExportQueue::Cancel() { cancel_.store(true); }
bool ExportQueue::IsBusy() const { return busy_.load(); }
double ExportQueue::Progress() const { return progress_.load(std::memory_order_relaxed); }
double ExportQueue::ElapsedSeconds() const { return elapsed_.load(std::memory_order_relaxed); }
double ExportQueue::RemainingSeconds() const { return remaining_.load(std::memory_order_relaxed); }
void ExportQueue::SetProgress(double progress) {
  progress_.store(progress, std::memory_order_relaxed);
}
void ExportQueue::SetElapsedSeconds(double seconds) {
  elapsed_.store(seconds, std::memory_order_relaxed);
}
void ExportQueue::SetRemainingSeconds(double seconds) {
  remaining_.store(seconds, std::memory_order_relaxed);
}

void ExportQueue::SetPreviewFramesEnabled(bool enabled) {
  previewsEnabled_.store(enabled);
  if (enabled) return;
  std::lock_guard lock(mutex_);
  preview_ = ExportPreviewFrame{};
}

void ExportQueue::SetWorkGovernor(media::MediaWorkGovernor* governor, media::MediaWorkKind kind) {
  std::lock_guard lock(mutex_);
  if (governor == governor_ && kind == workKind_) return;
  const bool busy = busy_.load();
  if (busy && governor_ != nullptr) governor_->SetActive(workKind_, false);
  governor_ = governor;
  workKind_ = kind;
  if (busy && governor_ != nullptr) governor_->SetActive(workKind_, true);
}

void ExportQueue::SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device,
                                    media::SourceByteCache* cache) {
  std::lock_guard lock(mutex_);
  device_ = std::move(device);
  cache_ = cache;
}

void ExportQueue::SetStagingJournalFolder(std::u16string folder) {
  std::lock_guard lock(mutex_);
  journalFolder_ = std::move(folder);
}

ExportQueueStatus ExportQueue::Status() const {
  std::lock_guard lock(mutex_);
  ExportQueueStatus status = status_;
  status.telemetry = telemetry_.TakeSnapshot();  // telemetry lock inside the queue lock
  return status;
}

std::vector<ExportQueue::Completed> ExportQueue::TakeCompleted() {
  std::lock_guard lock(mutex_);
  std::vector<Completed> taken = std::move(completed_);
  completed_.clear();
  return taken;
}

ExportPreviewFrame ExportQueue::TakePreviewFrame() {
  std::lock_guard lock(mutex_);
  if (!preview_.present) return {};
  ExportPreviewFrame frame = std::move(preview_);
  preview_ = ExportPreviewFrame{};
  return frame;
}

void ExportQueue::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !pending_.has_value() && !jobOpen_; });
}

std::pair<std::shared_ptr<crl::ui::GraphicsDevice>, media::SourceByteCache*>
ExportQueue::JobDevice() const {
  std::lock_guard lock(mutex_);
  return {device_, cache_};
}

std::u16string ExportQueue::StagingJournalFolder() const {
  std::lock_guard lock(mutex_);
  return journalFolder_;
}

std::pair<media::MediaWorkGovernor*, media::MediaWorkKind> ExportQueue::WorkGovernor() const {
  std::lock_guard lock(mutex_);
  return {governor_, workKind_};
}

void ExportQueue::UpdateStatus(const std::function<void(ExportQueueStatus&)>& change) {
  std::lock_guard lock(mutex_);
  change(status_);
}

void ExportQueue::StorePreviewFrame(ExportPreviewFrame frame) {
  std::lock_guard lock(mutex_);
  if (!previewsEnabled_.load()) return;
  frame.present = true;
  preview_ = std::move(frame);
  previewCounter_.fetch_add(1);
}

void ExportQueue::WorkerMain() {
  for (;;) {
    std::optional<ExportRequest> request;
    std::int32_t kind = 0;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return shutdown_ || pending_.has_value(); });
      if (shutdown_) return;
      request = std::move(pending_);
      pending_.reset();
      busy_.store(true);
      jobOpen_ = true;
      if (governor_ != nullptr) governor_->SetActive(workKind_, true);
      kind = static_cast<std::int32_t>(workKind_);
    }
    telemetry_.BeginJob(kind);
    Completed result = runner_ ? runner_(std::move(*request), *this) : Completed{};
    telemetry_.EndJob();
    {
      std::lock_guard lock(mutex_);
      if (governor_ != nullptr) governor_->SetActive(workKind_, false);
      busy_.store(false);
    }
    progress_.store(result.success ? 1.0 : 0.0);
    elapsed_.store(result.elapsedSeconds);
    remaining_.store(0.0);
    {
      std::lock_guard lock(mutex_);
      // A queue being destroyed keeps no record of the job it waited for.
      if (!shutdown_) completed_.push_back(std::move(result));
      jobOpen_ = false;
    }
    idle_.notify_all();
    request.reset();
  }
}

}  // namespace rhv::exporting
