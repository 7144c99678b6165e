#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/analyses/balance/auto_balance.h"
#include "project/clips/media_item.h"

namespace rhv::app {

// One clip to balance; the queue owns it once enqueued.
struct AutoBalanceRequest {
  std::uint64_t key = 0;  // the caller's opaque value (its document generation)
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::u16string label;
  project::MediaItem media;
  std::int64_t sourceTime = 0;
};

// One finished request. A canceled result always carries a message.
struct AutoBalanceResult : media::AutoBalanceSolution {
  std::uint64_t key = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::u16string label;
  std::string message;
  bool canceled = false;
};

// Runs Auto Balance batches on one background worker at below-normal priority. A batch is
// accepted only while the queue is idle; the caller polls the counters and takes the results.
class AutoBalanceQueue {
 public:
  using Analysis = std::function<media::AutoBalanceAnalysis(const AutoBalanceRequest&,
                                                            const std::atomic<bool>&)>;

  // An empty analysis analyses the request's media at its source time.
  explicit AutoBalanceQueue(Analysis analysis = {});
  ~AutoBalanceQueue();
  AutoBalanceQueue(const AutoBalanceQueue&) = delete;
  AutoBalanceQueue& operator=(const AutoBalanceQueue&) = delete;

  // False, dropping the requests, when the list is empty or a batch is still pending or running.
  bool Enqueue(std::vector<AutoBalanceRequest> requests);
  // Turns every pending request into a canceled result at once and tells the running analysis
  // to stop at its next check; does not wait.
  void Cancel();
  bool IsBusy() const;
  std::u16string CurrentLabel() const;
  std::int32_t CompletedCount() const;
  std::int32_t TotalCount() const;
  std::vector<AutoBalanceResult> TakeCompleted();

 private:
  void WorkerMain();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<AutoBalanceRequest> pending_;
  std::vector<AutoBalanceResult> completed_;
  Analysis analysis_;
  std::thread worker_;
  bool stopping_ = false;
  bool running_ = false;
  std::int32_t totalCount_ = 0;
  std::int32_t completedCount_ = 0;
  std::u16string currentLabel_;
  std::atomic<bool> cancel_{false};
};

}  // namespace rhv::app
