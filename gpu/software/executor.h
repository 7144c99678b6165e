#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crl::gpu::soft {

// An auto-reset event: Set wakes one Wait (or the next one) and resets.
class Event {
 public:
  void Set();
  // True when the event was set within the timeout; a negative timeout waits without limit.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// A fence: a 64-bit value that only rises, signalled by an executor (or the CPU) and waited on
// with bounded waits.
class Fence {
 public:
  explicit Fence(std::uint64_t initialValue = 0);

  std::uint64_t CompletedValue() const { return value_.load(std::memory_order_acquire); }
  // Raises the value (a lower value changes nothing) and wakes waiters and events whose value
  // is reached.
  void Signal(std::uint64_t value);
  // True once the value is reached; false at the timeout.
  bool WaitFor(std::uint64_t value, std::chrono::nanoseconds timeout) const;
  // Sets the event when the fence reaches the value (at once when it has).
  void SetEventOnCompletion(std::uint64_t value, std::shared_ptr<Event> event);

 private:
  std::atomic<std::uint64_t> value_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Event>>> events_;
};

// One in-order queue of GPU work on a thread of its own: tasks run one after another in
// submission order; Submit returns at once with the task's sequence number, from 1 upward.
// Stall and Resume hold the queue back without blocking submitters, so that tests can reach
// the states in which work is still pending.
class Executor {
 public:
  using Task = std::function<void()>;

  explicit Executor(std::string name);
  // Runs what is queued (a stall is lifted), then ends the thread.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // A process-unique number, never reused.
  std::uint64_t Id() const { return id_; }
  const std::string& Name() const { return name_; }

  std::uint64_t Submit(Task task);
  // The same, calling beforeQueue(sequence) while no task can start, so that callers can note
  // the sequence number (for example as a resource's pending write) before the task runs.
  std::uint64_t Submit(Task task, const std::function<void(std::uint64_t)>& beforeQueue);
  std::uint64_t LastSubmitted() const;
  std::uint64_t Completed() const { return completed_.load(std::memory_order_acquire); }
  // True once every task up to the sequence number has run; false at the timeout.
  bool WaitFor(std::uint64_t sequence, std::chrono::nanoseconds timeout) const;
  // True once everything submitted so far has run.
  bool WaitIdle(std::chrono::nanoseconds timeout) const;

  void Stall();
  void Resume();
  // True while the executor is being destroyed; long waits inside tasks give up then.
  bool Stopping() const { return stopping_.load(std::memory_order_acquire); }

  // The executor whose thread is calling, or null on any other thread.
  static const Executor* Current();

 private:
  void Main();

  const std::uint64_t id_;
  const std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Task> queue_;
  std::uint64_t submitted_ = 0;
  std::atomic<std::uint64_t> completed_{0};
  bool stalled_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Where a resource was last written by queued work: the executor (by id) and the sequence
// number of that task. A reader elsewhere waits for it.
// The id lets a task recognise its own executor without locking the weak pointer: a task that
// ended up holding the last owner of its own executor could not end its thread.
struct PendingWrite {
  std::weak_ptr<const Executor> executor;
  std::uint64_t executorId = 0;
  std::uint64_t sequence = 0;
};

// The id of the executor whose thread is calling, or 0.
std::uint64_t CurrentExecutorId();

}  // namespace crl::gpu::soft
