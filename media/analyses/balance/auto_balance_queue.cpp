#include "media/analyses/balance/auto_balance_queue.h"

#include <utility>

#include "platform/threads/thread_start.h"

namespace rhv::app {
namespace {

AutoBalanceResult ResultFor(const AutoBalanceRequest& request) {
  AutoBalanceResult result;
  result.key = request.key;
  result.sequenceId = request.sequenceId;
  result.clipId = request.clipId;
  result.label = request.label;
  return result;
}

}  // namespace

AutoBalanceQueue::AutoBalanceQueue(Analysis analysis) : analysis_(std::move(analysis)) {
  if (!analysis_) {
    analysis_ = [](const AutoBalanceRequest& request, const std::atomic<bool>& cancel) {
      return media::AnalyzeAutoBalance(request.media, request.sourceTime, cancel);
    };
  }
}

AutoBalanceQueue::~AutoBalanceQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.clear();
  }
  cancel_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool AutoBalanceQueue::Enqueue(std::vector<AutoBalanceRequest> requests) {
  {
    std::lock_guard lock(mutex_);
    if (requests.empty() || stopping_ || running_ || !pending_.empty()) return false;
    completed_.clear();
    totalCount_ = static_cast<std::int32_t>(requests.size());
    completedCount_ = 0;
    currentLabel_.clear();
    cancel_ = false;
    for (AutoBalanceRequest& request : requests)
      pending_.push_back(std::move(request));
    if (!worker_.joinable()) {
      worker_ = crl::platform::StartThread(
          {"auto-balance", crl::platform::ThreadPriority::BelowNormal}, [this] { WorkerMain(); });
    }
  }
  wake_.notify_one();
  return true;
}

void AutoBalanceQueue::Cancel() {
  std::lock_guard lock(mutex_);
  for (const AutoBalanceRequest& request : pending_) {
    AutoBalanceResult result = ResultFor(request);
    result.message = media::kAutoBalanceCanceled;
    result.canceled = true;
    completed_.push_back(std::move(result));
    ++completedCount_;
  }
  pending_.clear();
  cancel_ = true;
}

bool AutoBalanceQueue::IsBusy() const {
  std::lock_guard lock(mutex_);
  return running_ || !pending_.empty();
}

std::u16string AutoBalanceQueue::CurrentLabel() const {
  std::lock_guard lock(mutex_);
  return currentLabel_;
}

std::int32_t AutoBalanceQueue::CompletedCount() const {
  std::lock_guard lock(mutex_);
  return completedCount_;
}

std::int32_t AutoBalanceQueue::TotalCount() const {
  std::lock_guard lock(mutex_);
  return totalCount_;
}

std::vector<AutoBalanceResult> AutoBalanceQueue::TakeCompleted() {
  std::lock_guard lock(mutex_);
  return std::exchange(completed_, {});
}

void AutoBalanceQueue::WorkerMain() {
  for (;;) {
    AutoBalanceRequest request;
    Analysis analysis;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      request = std::move(pending_.front());
      pending_.pop_front();
      running_ = true;
      currentLabel_ = request.label;
      analysis = analysis_;
    }
    AutoBalanceResult result = ResultFor(request);
    media::AutoBalanceAnalysis outcome;
    try {
      outcome = analysis(request, cancel_);
    } catch (...) {
      // A throwing analysis fails its own request, never the worker.
      outcome.message = "The frame could not be balanced.";
    }
    static_cast<media::AutoBalanceSolution&>(result) = outcome;
    result.message = std::move(outcome.message);
    if (outcome.canceled || cancel_.load()) {
      result.canceled = true;
      if (result.message.empty()) result.message = media::kAutoBalanceCanceled;
    }
    std::lock_guard lock(mutex_);
    running_ = false;
    currentLabel_.clear();
    ++completedCount_;
    if (stopping_) return;
    completed_.push_back(std::move(result));
  }
}

}  // namespace rhv::app
