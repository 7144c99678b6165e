#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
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

// One way the last reference a worker holds can be the one that goes: `part` makes the live
// value part from the copy the worker is given (or leaves them sharing everything), and `edit`
// is the owner's next edit, which then finds itself alone with records the worker read.
template <typename Live>
struct HandOff {
  const char* name;
  std::function<void(Live&)> part;
  std::function<void(Live&)> edit;
};

// For each hand-off: a fresh live value from `make`, a copy of it (`copyOf`) for a worker, the
// part, the worker reading its copy with `read` and letting go of it, then the edit. The worker
// must have read the copy as it was, and the edit must show in the live value; under
// ThreadSanitizer an edit that writes in place before the worker's reads are ordered is reported.
template <typename Live, std::size_t N, typename Make, typename CopyOf, typename Read>
void CheckEditsAfterWorkersLetGo(const HandOff<Live> (&handOffs)[N], Make make, CopyOf copyOf,
                                 Read read) {
  for (const HandOff<Live>& handOff : handOffs) {
    SCOPED_TRACE(handOff.name);
    Live live = make();
    auto copy = copyOf(live);
    handOff.part(live);
    const auto expected = read(copy);
    using Copy = decltype(copy);
    using Answer = std::remove_const_t<decltype(expected)>;
    DroppingReader<Copy, Answer> worker(std::move(copy), read);
    ASSERT_TRUE(worker.WaitUntilDropped());
    handOff.edit(live);
    EXPECT_EQ(worker.Read(), expected);
    EXPECT_NE(read(copyOf(live)), expected);
  }
}

}  // namespace rhv::project::testing
