#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace rhv::project::testing {

// A worker that reads a snapshot and then lets go of it, as render and analysis workers do,
// while the test's own thread goes on editing the document the snapshot came from.
//
// Nothing but the snapshot's own reference counts orders the worker's reads before the test's
// next edit: the worker says that it is done through a relaxed flag, and WaitUntilDropped polls
// that flag. So an edit that writes in place a record the worker read, after a count check that
// does not synchronise with the worker letting go, is reported by ThreadSanitizer as the race it
// is; with a sound check the run is clean. The worker is joined only after the test's edits.
template <typename Snapshot, typename Answer>
class DroppingReader {
 public:
  DroppingReader(Snapshot snapshot, std::function<Answer(const Snapshot&)> read)
      : thread_([this, held = std::optional<Snapshot>(std::move(snapshot)),
                 read = std::move(read)]() mutable {
          answer_ = read(*held);
          held.reset();
          dropped_.store(true, std::memory_order_relaxed);
        }) {}
  DroppingReader(const DroppingReader&) = delete;
  DroppingReader& operator=(const DroppingReader&) = delete;
  ~DroppingReader() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits, up to a deadline, until the worker has read and dropped its snapshot.
  bool WaitUntilDropped() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dropped_.load(std::memory_order_relaxed)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // What the worker read; joins it first.
  const Answer& Read() {
    if (thread_.joinable()) thread_.join();
    return answer_;
  }

 private:
  Answer answer_{};
  std::atomic<bool> dropped_{false};
  std::thread thread_;
};

}  // namespace rhv::project::testing
