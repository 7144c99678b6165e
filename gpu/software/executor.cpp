#include "gpu/software/executor.h"

#include <utility>

#include "platform/threads/thread_start.h"

namespace crl::gpu::soft {
namespace {

std::atomic<std::uint64_t> gNextExecutorId{1};
thread_local const Executor* tCurrentExecutor = nullptr;

}  // namespace

void Event::Set() {
  // Notified under the lock: a waiter that wakes may destroy the event at once.
  std::lock_guard lock(mutex_);
  set_ = true;
  changed_.notify_one();
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (timeout.count() < 0) {
    changed_.wait(lock, [this] { return set_; });
  } else if (!changed_.wait_for(lock, timeout, [this] { return set_; })) {
    return false;
  }
  set_ = false;
  return true;
}

Fence::Fence(std::uint64_t initialValue) : value_(initialValue) {}

void Fence::Signal(std::uint64_t value) {
  std::vector<std::shared_ptr<Event>> due;
  {
    std::lock_guard lock(mutex_);
    if (value > value_.load(std::memory_order_relaxed))
      value_.store(value, std::memory_order_release);
    const std::uint64_t now = value_.load(std::memory_order_relaxed);
    for (auto it = events_.begin(); it != events_.end();) {
      if (it->first <= now) {
        due.push_back(std::move(it->second));
        it = events_.erase(it);
      } else {
        ++it;
      }
    }
    // Notified under the lock: a waiter that wakes may destroy the fence at once.
    changed_.notify_all();
  }
  for (const auto& event : due)
    event->Set();
}

bool Fence::WaitFor(std::uint64_t value, std::chrono::nanoseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [&] { return value_.load(std::memory_order_relaxed) >= value; });
}

void Fence::SetEventOnCompletion(std::uint64_t value, std::shared_ptr<Event> event) {
  {
    std::lock_guard lock(mutex_);
    if (value_.load(std::memory_order_relaxed) < value) {
      events_.emplace_back(value, std::move(event));
      return;
    }
  }
  event->Set();
}

Executor::Executor(std::string name)
    : id_(gNextExecutorId.fetch_add(1)),
      name_(std::move(name)),
      thread_(crl::platform::StartThread({name_}, [this] { Main(); })) {}

Executor::~Executor() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true, std::memory_order_release);
    stalled_ = false;
  }
  changed_.notify_all();
  thread_.join();
}

std::uint64_t Executor::Submit(Task task) {
  return Submit(std::move(task), nullptr);
}

std::uint64_t Executor::Submit(Task task, const std::function<void(std::uint64_t)>& beforeQueue) {
  std::uint64_t sequence;
  {
    std::lock_guard lock(mutex_);
    sequence = ++submitted_;
    if (beforeQueue) beforeQueue(sequence);
    queue_.push_back(std::move(task));
  }
  changed_.notify_all();
  return sequence;
}

std::uint64_t Executor::LastSubmitted() const {
  std::lock_guard lock(mutex_);
  return submitted_;
}

bool Executor::WaitFor(std::uint64_t sequence, std::chrono::nanoseconds timeout) const {
  if (Completed() >= sequence) return true;
  if (tCurrentExecutor == this) return false;  // its own later work cannot finish while it waits
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return Completed() >= sequence; });
}

bool Executor::WaitIdle(std::chrono::nanoseconds timeout) const {
  return WaitFor(LastSubmitted(), timeout);
}

void Executor::Stall() {
  std::lock_guard lock(mutex_);
  if (!stopping_.load(std::memory_order_relaxed)) stalled_ = true;
}

void Executor::Resume() {
  {
    std::lock_guard lock(mutex_);
    stalled_ = false;
  }
  changed_.notify_all();
}

const Executor* Executor::Current() {
  return tCurrentExecutor;
}

std::uint64_t CurrentExecutorId() {
  return tCurrentExecutor != nullptr ? tCurrentExecutor->Id() : 0;
}

void Executor::Main() {
  tCurrentExecutor = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return (!queue_.empty() && !stalled_) ||
             (queue_.empty() && stopping_.load(std::memory_order_relaxed));
    });
    if (queue_.empty()) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    completed_.fetch_add(1, std::memory_order_acq_rel);
    changed_.notify_all();
  }
}

}  // namespace crl::gpu::soft
