#include "platform/threads/parallel_for_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing/test_sync.h"

namespace crl::platform {
namespace {

using test_sync::Counter;
using test_sync::Gate;
using Range = std::pair<std::uint32_t, std::uint32_t>;

// The (begin, end) pairs a loop's body was called with, and the threads that made the calls.
class CallLog {
 public:
  void Record(std::uint32_t begin, std::uint32_t end) {
    std::lock_guard lock(mutex_);
    ranges_.emplace_back(begin, end);
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<Range> SortedRanges() {
    std::lock_guard lock(mutex_);
    std::vector<Range> ranges = ranges_;
    std::sort(ranges.begin(), ranges.end());
    return ranges;
  }
  bool AllOn(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    return std::all_of(threads_.begin(), threads_.end(),
                       [&](std::thread::id t) { return t == thread; });
  }

 private:
  std::mutex mutex_;
  std::vector<Range> ranges_;
  std::vector<std::thread::id> threads_;
};

std::vector<Range> Chunks(std::uint64_t count, std::uint64_t chunk) {
  std::vector<Range> ranges;
  for (std::uint64_t begin = 0; begin < count; begin += chunk) {
    ranges.emplace_back(begin, std::min(begin + chunk, count));
  }
  return ranges;
}

// True once `done` holds; false at the deadline. For bodies that must wait for another thread.
template <typename Predicate>
bool SpinUntil(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + test_sync::kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

struct ChunkCase {
  const char* name;
  unsigned participants;
  std::uint32_t count;
  std::uint32_t minimumChunk;
  std::vector<Range> expected;
  bool onCaller;  // one call on the calling thread
};

TEST(ParallelForPoolTest, SplitsTheRangeIntoAboutFourChunksPerThread) {
  const ChunkCase cases[] = {
      {"empty range", 4, 0, 1, {}, true},
      {"count below the minimum chunk", 4, 5, 8, {{0, 5}}, true},
      {"count equal to the minimum chunk", 4, 8, 8, {{0, 8}}, true},
      {"one participant", 1, 1000, 1, {{0, 1000}}, true},
      {"no participants", 0, 10, 1, {{0, 10}}, true},
      {"three workers", 4, 1000, 1, Chunks(1000, 63), false},
      {"minimum chunk 0 counts as 1", 4, 1000, 0, Chunks(1000, 63), false},
      {"minimum chunk above the spread", 4, 1000, 300, Chunks(1000, 300), false},
      {"one worker, tiny range", 2, 7, 1, Chunks(7, 1), false},
  };
  for (const ChunkCase& c : cases) {
    ParallelForPool pool(c.participants);
    CallLog log;
    pool.ParallelFor(c.count, c.minimumChunk,
                     [&](std::uint32_t begin, std::uint32_t end) { log.Record(begin, end); });
    EXPECT_EQ(log.SortedRanges(), c.expected) << c.name;
    if (c.onCaller) {
      EXPECT_TRUE(log.AllOn(std::this_thread::get_id())) << c.name;
    }
  }
}

TEST(ParallelForPoolTest, CountNearTheTopOfTheRangeIsCoveredOnce) {
  ParallelForPool pool(4);
  CallLog log;
  const std::uint32_t count = std::numeric_limits<std::uint32_t>::max();
  pool.ParallelFor(count, 1,
                   [&](std::uint32_t begin, std::uint32_t end) { log.Record(begin, end); });
  EXPECT_EQ(log.SortedRanges(), Chunks(count, (count + 15ull) / 16));
}

TEST(ParallelForPoolTest, ConcurrentCallersEachCoverTheirRangeExactlyOnce) {
  ParallelForPool pool(4);
  constexpr int kCallers = 4;
  constexpr int kLoopsEach = 20;
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&pool, caller] {
      for (int loop = 0; loop < kLoopsEach; ++loop) {
        const std::uint32_t count = 1 + 97 * static_cast<std::uint32_t>(loop + caller);
        std::vector<std::atomic<int>> hits(count);
        pool.ParallelFor(count, 1, [&](std::uint32_t begin, std::uint32_t end) {
          for (std::uint32_t i = begin; i < end; ++i)
            hits[i].fetch_add(1);
        });
        const bool once = std::all_of(hits.begin(), hits.end(),
                                      [](const std::atomic<int>& h) { return h.load() == 1; });
        EXPECT_TRUE(once) << "count " << count;
      }
    });
  }
  for (std::thread& caller : callers)
    caller.join();
}

TEST(ParallelForPoolTest, LoopInsideABodyRunsWholeOnThatThread) {
  ParallelForPool pool(4);
  std::atomic<int> innerLoops{0};
  pool.ParallelFor(64, 1, [&](std::uint32_t, std::uint32_t) {
    const std::thread::id outerThread = std::this_thread::get_id();
    std::vector<Range> inner;  // unguarded: any call from another thread is a race
    bool sameThread = true;
    pool.ParallelFor(100, 1, [&](std::uint32_t begin, std::uint32_t end) {
      inner.emplace_back(begin, end);
      sameThread = sameThread && std::this_thread::get_id() == outerThread;
    });
    EXPECT_EQ(inner, (std::vector<Range>{{0, 100}}));
    EXPECT_TRUE(sameThread);
    innerLoops.fetch_add(1);
  });
  EXPECT_EQ(innerLoops.load(), 16);
}

TEST(ParallelForPoolTest, LoopBeyondTheOfferedLimitRunsOnItsCaller) {
  ParallelForPool pool(4);
  Gate release;
  Counter offered;
  std::vector<std::thread> holders;
  std::atomic<std::uint64_t> heldIndices{0};
  for (std::size_t i = 0; i < ParallelForPool::kMaxOfferedJobs; ++i) {
    holders.emplace_back([&] {
      const std::thread::id self = std::this_thread::get_id();
      std::atomic<bool> signalled{false};
      pool.ParallelFor(1000, 1, [&](std::uint32_t begin, std::uint32_t end) {
        // The caller's first chunk runs only after its loop was offered to the workers.
        if (std::this_thread::get_id() == self && !signalled.exchange(true)) offered.Add();
        release.Wait();
        heldIndices.fetch_add(end - begin);
      });
    });
  }
  ASSERT_TRUE(offered.WaitFor(static_cast<int>(ParallelForPool::kMaxOfferedJobs)));

  CallLog outer;
  CallLog inner;
  pool.ParallelFor(1000, 1, [&](std::uint32_t begin, std::uint32_t end) {
    outer.Record(begin, end);
    pool.ParallelFor(50, 1, [&](std::uint32_t b, std::uint32_t e) { inner.Record(b, e); });
  });
  release.Open();
  for (std::thread& holder : holders)
    holder.join();

  EXPECT_EQ(outer.SortedRanges(), (std::vector<Range>{{0, 1000}}));
  EXPECT_EQ(inner.SortedRanges(), (std::vector<Range>{{0, 50}}));
  EXPECT_TRUE(outer.AllOn(std::this_thread::get_id()));
  EXPECT_TRUE(inner.AllOn(std::this_thread::get_id()));
  EXPECT_EQ(heldIndices.load(), 1000u * ParallelForPool::kMaxOfferedJobs);
}

TEST(ParallelForPoolTest, ExceptionsReachTheCallerOnlyAfterEveryWorkerLeft) {
  ParallelForPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();

  // Thrown on a worker: caught there, rethrown here.
  std::atomic<bool> workerThrew{false};
  std::optional<std::string> message;
  try {
    pool.ParallelFor(1000, 1, [&](std::uint32_t, std::uint32_t) {
      if (std::this_thread::get_id() != caller) {
        workerThrew = true;
        throw std::runtime_error("worker failed");
      }
      SpinUntil([&] { return workerThrew.load(); });
    });
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "worker failed");

  // Thrown on the caller while a worker is inside the loop: that worker finishes before the
  // exception propagates.
  std::atomic<int> inside{0};
  std::atomic<bool> workerEntered{false};
  std::atomic<bool> callerEntered{false};
  const auto body = [&](std::uint32_t, std::uint32_t) {
    if (std::this_thread::get_id() == caller) {
      callerEntered = true;
      SpinUntil([&] { return workerEntered.load(); });
      throw std::runtime_error("caller failed");
    }
    inside.fetch_add(1);
    workerEntered = true;
    // Holds every worker in its first chunk until the caller has one of its own.
    SpinUntil([&] { return callerEntered.load(); });
    inside.fetch_sub(1);
  };
  EXPECT_THROW(pool.ParallelFor(1000, 1, body), std::runtime_error);
  EXPECT_EQ(inside.load(), 0);

  // The pool is still whole.
  CallLog log;
  pool.ParallelFor(1000, 1,
                   [&](std::uint32_t begin, std::uint32_t end) { log.Record(begin, end); });
  EXPECT_EQ(log.SortedRanges(), Chunks(1000, 63));
}

TEST(ParallelForPoolTest, WorkersRunAtTheCallersPriority) {
  const int callerNice = test_sync::CallingThreadNice();
  ParallelForPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> workerRan{false};
  std::atomic<int> workerNice{0};
  pool.ParallelFor(1000, 1, [&](std::uint32_t, std::uint32_t) {
    if (std::this_thread::get_id() == caller) {
      EXPECT_TRUE(SpinUntil([&] { return workerRan.load(); }));
    } else if (!workerRan.load()) {
      workerNice = test_sync::CallingThreadNice();
      workerRan = true;
    }
  });
  ASSERT_TRUE(workerRan.load());
  EXPECT_EQ(workerNice.load(), callerNice);
  EXPECT_EQ(test_sync::CallingThreadNice(), callerNice);
}

// The scheduler's state letter of a thread of this process ('R' running or runnable, 'S'
// sleeping), from the field after the parenthesised name.
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

TEST(ParallelForPoolTest, ACallerWaitingForAWorkerSleeps) {
  ParallelForPool pool(2);
  std::atomic<pid_t> callerThread{0};
  std::atomic<bool> workerEntered{false};
  std::atomic<bool> callerDone{false};
  Gate release;
  std::thread caller([&] {
    callerThread = gettid();
    pool.ParallelFor(2, 1, [&](std::uint32_t, std::uint32_t) {
      if (gettid() == callerThread.load()) {
        // Leaves the other chunk to the worker, then has nothing left but to wait for it.
        EXPECT_TRUE(SpinUntil([&] { return workerEntered.load(); }));
        return;
      }
      workerEntered = true;
      release.Wait();
    });
    callerDone = true;
  });
  // A caller that spun or yielded would stay runnable the whole time.
  EXPECT_TRUE(test_sync::Eventually([&] {
    return workerEntered.load() && ThreadState(callerThread.load()) == 'S';
  }));
  EXPECT_FALSE(callerDone.load());
  release.Open();
  caller.join();
  EXPECT_TRUE(callerDone.load());
}

TEST(ParallelForPoolTest, ProcessPoolTakesHalfTheThreadsOfALargerMachine) {
  struct Case {
    unsigned hardwareThreads;
    unsigned participants;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 4}, {9, 4}, {32, 16}, {64, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProcessPoolParticipants(c.hardwareThreads), c.participants)
        << c.hardwareThreads << " hardware threads";
  }
}

TEST(ParallelForPoolTest, ProcessPoolIsOneSharedPoolThatCoversEveryRange) {
  EXPECT_EQ(&ProcessParallelForPool(), &ProcessParallelForPool());
  std::vector<std::atomic<int>> hits(1000);
  ProcessParallelForPool().ParallelFor(1000, 1, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t i = begin; i < end; ++i)
      hits[i].fetch_add(1);
  });
  for (const auto& hit : hits)
    EXPECT_EQ(hit.load(), 1);
  // Once made, its size stays.
  EXPECT_FALSE(MakeProcessParallelForPool(ProcessParallelForPool().Participants() + 1));
}

}  // namespace
}  // namespace crl::platform
