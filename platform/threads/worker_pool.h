#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads/thread_start.h"

namespace crl::platform {

// Moves slow, self-contained jobs off the owner's thread. Jobs carry a generation; everything
// below the minimum generation (see DiscardBefore) is thrown away wherever it is: still queued,
// running (its result is dropped) or finished and waiting to be drained. The owner collects
// results on its own thread with Drain, usually once per frame.
//
// Job must be movable; Result copyable or movable.
template <typename Job, typename Result>
class WorkerPool {
 public:
  struct Options {
    std::uint64_t workerCount = 1;    // raised to at least 1
    std::uint64_t queueCapacity = 1;  // most pending jobs when replacePending is off; at least 1
    // A submission drops every pending job, and a finished result is kept only when no newer
    // job was submitted while it ran: only the newest request counts.
    bool replacePending = false;
    // What the workers are called in ps, gdb and crash reports.
    std::string threadName = "worker-pool";
  };

  // Returns nothing when there is nothing to report. Runs on a worker thread, without any pool
  // lock held. An exception that escapes it is caught and counts as nothing to report.
  using JobFunction = std::function<std::optional<Result>(Job job, std::uint64_t generation)>;

  // Throws std::system_error when a worker thread cannot be started; workers already started
  // are stopped and joined first.
  WorkerPool(Options options, JobFunction jobFunction)
      : options_(Normalized(options)), jobFunction_(std::move(jobFunction)) {
    workers_.reserve(options_.workerCount);
    try {
      for (std::uint64_t i = 0; i < options_.workerCount; ++i) {
        workers_.push_back(StartThread({options_.threadName, ThreadPriority::BelowNormal},
                                       [this] { WorkerMain(); }));
      }
    } catch (...) {
      StopAndJoin();
      throw;
    }
  }

  // Stops the workers: queued jobs and undrained results are dropped, a running job is waited
  // for and its result dropped. Must not run inside the job function or the notification.
  ~WorkerPool() { StopAndJoin(); }

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the pool is stopping, the generation is below the minimum, or the queue is full
  // (only without replacePending); the job is then destroyed without running.
  bool Submit(Job job, std::uint64_t generation) {
    std::deque<PendingEntry> replaced;  // destroyed after the lock is released
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || generation < minimumGeneration_) return false;
      if (options_.replacePending) {
        replaced.swap(pending_);
      } else if (pending_.size() >= options_.queueCapacity) {
        return false;
      }
      latestSequence_ = ++submissionCounter_;
      pending_.push_back(PendingEntry{generation, latestSequence_, std::move(job)});
    }
    wake_.notify_one();
    return true;
  }

  // Raises the minimum generation (it never goes down) and drops queued jobs and finished
  // results below it. A job below it that is running finishes, and its result is dropped.
  void DiscardBefore(std::uint64_t generation) {
    std::deque<PendingEntry> droppedJobs;
    std::vector<CompletedEntry> droppedResults;
    std::lock_guard lock(mutex_);
    minimumGeneration_ = std::max(minimumGeneration_, generation);
    KeepCurrent(pending_, droppedJobs);
    KeepCurrent(completed_, droppedResults);
  }

  // All finished results, in completion order; each is handed out once.
  std::vector<Result> Drain() {
    std::vector<CompletedEntry> completed;
    {
      std::lock_guard lock(mutex_);
      completed.swap(completed_);
    }
    std::vector<Result> results;
    results.reserve(completed.size());
    for (CompletedEntry& entry : completed)
      results.push_back(std::move(entry.result));
    return results;
  }

  // Called on the worker thread, without the pool lock, after each stored result (for example
  // to wake the owner's frame loop). An exception that escapes it is ignored.
  void SetCompletionNotification(std::function<void()> notification) {
    std::lock_guard lock(mutex_);
    if (!stopping_) completionNotification_ = std::move(notification);
  }

 private:
  struct PendingEntry {
    std::uint64_t generation;
    std::uint64_t sequence;
    Job job;
  };
  struct CompletedEntry {
    std::uint64_t generation;
    Result result;
  };

  static Options Normalized(Options options) {
    options.workerCount = std::max<std::uint64_t>(options.workerCount, 1);
    options.queueCapacity = std::max<std::uint64_t>(options.queueCapacity, 1);
    return options;
  }

  // Moves the entries below the minimum generation into `dropped`, keeping the order of the rest.
  template <typename List>
  void KeepCurrent(List& list, List& dropped) {
    List kept;
    for (auto& entry : list) {
      (entry.generation < minimumGeneration_ ? dropped : kept).push_back(std::move(entry));
    }
    list.swap(kept);
  }

  void WorkerMain() {
    for (;;) {
      // Declared before each lock below, so jobs and results are destroyed without it held.
      std::optional<PendingEntry> entry;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;
        entry.emplace(std::move(pending_.front()));
        pending_.pop_front();
        if (entry->generation < minimumGeneration_) continue;
      }

      std::optional<Result> result = Call(std::move(entry->job), entry->generation);
      if (!result) continue;

      std::function<void()> notification;
      {
        std::lock_guard lock(mutex_);
        const bool superseded = options_.replacePending && entry->sequence != latestSequence_;
        if (stopping_ || entry->generation < minimumGeneration_ || superseded) continue;
        completed_.push_back(CompletedEntry{entry->generation, std::move(*result)});
        notification = completionNotification_;
      }
      if (notification) {
        try {
          notification();
        } catch (...) {
        }
      }
    }
  }

  // An exception escaping a worker thread would end the whole process.
  std::optional<Result> Call(Job job, std::uint64_t generation) {
    try {
      return jobFunction_(std::move(job), generation);
    } catch (...) {
      return std::nullopt;
    }
  }

  void StopAndJoin() {
    std::deque<PendingEntry> droppedJobs;
    std::vector<CompletedEntry> droppedResults;
    std::function<void()> droppedNotification;
    {
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        stopping_ = true;
        droppedJobs.swap(pending_);
        droppedResults.swap(completed_);
        droppedNotification.swap(completionNotification_);
      }
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
  }

  const Options options_;
  const JobFunction jobFunction_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<PendingEntry> pending_;
  std::vector<CompletedEntry> completed_;
  std::vector<std::thread> workers_;
  std::uint64_t minimumGeneration_ = 0;
  std::uint64_t submissionCounter_ = 0;
  std::uint64_t latestSequence_ = 0;
  std::function<void()> completionNotification_;
  bool stopping_ = false;
};

}  // namespace crl::platform
