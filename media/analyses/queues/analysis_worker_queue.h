#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads/thread_start.h"

namespace rhv::media {

// The one design behind the timeline's per-media analysis queues: a request is accepted only
// when its key differs from the last one accepted for that media id, and then supersedes
// everything older of that id (pending, finished, or running, which is canceled). One worker runs
// the analyses in request order without the lock; every result carries the owner token of its
// request. A result whose request was superseded is dropped. An exception escaping the analysis
// becomes the result's error text.
template <typename Key, typename Input, typename Output>
class AnalysisWorkerQueue {
 public:
  struct Result {
    std::uint64_t ownerToken = 0;
    std::uint64_t mediaId = 0;
    Output output{};
    std::string error;
  };
  using Analysis =
      std::function<Output(const Input& input, const std::atomic<bool>& cancel, std::string* error)>;
  // Called under the lock when an analysis starts and when it ends.
  using Boundary = std::function<void()>;

  AnalysisWorkerQueue(Analysis analysis, std::size_t pendingLimit,
                      crl::platform::ThreadOptions thread, Boundary boundary = {})
      : analysis_(std::move(analysis)), limit_(pendingLimit), boundary_(std::move(boundary)) {
    worker_ = crl::platform::StartThread(thread, [this] { WorkerMain(); });
  }
  ~AnalysisWorkerQueue() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      pending_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }
  AnalysisWorkerQueue(const AnalysisWorkerQueue&) = delete;
  AnalysisWorkerQueue& operator=(const AnalysisWorkerQueue&) = delete;

  bool Submit(std::uint64_t mediaId, std::uint64_t ownerToken, const Key& key, Input input) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      const auto remembered = memory_.find(mediaId);
      if (remembered != memory_.end() && remembered->second == key) return false;
      std::erase_if(pending_, [mediaId](const Request& r) { return r.mediaId == mediaId; });
      if (pending_.size() >= limit_) return false;
      const std::uint64_t generation = ++generations_[mediaId];
      memory_.insert_or_assign(mediaId, key);
      std::erase_if(completed_, [mediaId](const Result& r) { return r.mediaId == mediaId; });
      if (current_ == mediaId) cancel_ = true;
      pending_.push_back(Request{ownerToken, generation, mediaId, std::move(input)});
    }
    wake_.notify_one();
    return true;
  }

  std::vector<Result> TakeCompleted() {
    std::lock_guard lock(mutex_);
    return std::exchange(completed_, {});
  }

  void Forget(std::uint64_t mediaId) {
    std::lock_guard lock(mutex_);
    ++generations_[mediaId];
    memory_.erase(mediaId);
    std::erase_if(pending_, [mediaId](const Request& r) { return r.mediaId == mediaId; });
    std::erase_if(completed_, [mediaId](const Result& r) { return r.mediaId == mediaId; });
    if (current_ == mediaId) cancel_ = true;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    for (auto& [id, generation] : generations_) ++generation;
    memory_.clear();
    pending_.clear();
    completed_.clear();
    if (current_ != 0) cancel_ = true;
  }

  std::uint64_t CurrentMediaId() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  struct Request {
    std::uint64_t ownerToken = 0;
    std::uint64_t generation = 0;
    std::uint64_t mediaId = 0;
    Input input;
  };

  void WorkerMain() {
    for (;;) {
      Request request;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        request = std::move(pending_.front());
        pending_.pop_front();
        current_ = request.mediaId;
        cancel_ = false;
        if (boundary_) boundary_();
      }
      Result result{request.ownerToken, request.mediaId, Output{}, {}};
      try {
        result.output = analysis_(request.input, cancel_, &result.error);
      } catch (const std::exception& failure) {
        result.output = Output{};
        result.error = failure.what();
      } catch (...) {
        result.output = Output{};
        result.error = "The analysis failed.";
      }
      std::lock_guard lock(mutex_);
      current_ = 0;
      if (boundary_) boundary_();
      if (stopping_) return;
      const auto generation = generations_.find(request.mediaId);
      if (generation != generations_.end() && generation->second == request.generation)
        completed_.push_back(std::move(result));
    }
  }

  const Analysis analysis_;
  const std::size_t limit_;
  const Boundary boundary_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> pending_;
  std::vector<Result> completed_;
  std::map<std::uint64_t, Key> memory_;
  std::map<std::uint64_t, std::uint64_t> generations_;
  std::uint64_t current_ = 0;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

}  // namespace rhv::media
