#include "platform/threads/parallel_for_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/threads/thread_start.h"

namespace crl::platform {
namespace {

// Set on every worker for its whole life and on a caller while it works on its own loop: a loop
// started there runs inline.
thread_local bool tInPool = false;
// Set while a caller runs a whole loop itself because the pool was full; loops nested in that
// body run inline too.
thread_local bool tRunningInline = false;

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = previous_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

// Lives on the caller's stack for one loop; the caller does not return while a worker is inside.
struct ParallelForPool::Job {
  Job(LoopBody loopBody, std::uint32_t loopCount, std::uint64_t loopChunk)
      : body(loopBody), count(loopCount), chunk(loopChunk) {}

  bool HasWorkLeft() const {
    return !failed.load(std::memory_order_relaxed) && next.load(std::memory_order_relaxed) < count;
  }

  // Claims and runs chunks until none is left. Catches the body's exceptions: one escaping a
  // worker thread would end the process.
  void Work() {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::uint64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= count) return;
      const std::uint64_t end = std::min<std::uint64_t>(begin + chunk, count);
      try {
        body(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end));
      } catch (...) {
        if (!failed.exchange(true)) error = std::current_exception();
        return;
      }
    }
  }

  const LoopBody body;
  const std::uint32_t count;
  const std::uint64_t chunk;
  // 64 bits wide: every thread claims once past the end, and with a count near 2^32 a 32-bit
  // index would wrap around and hand out the first chunks again.
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::int32_t> activeWorkers{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;  // written once, by the thread that set `failed`
};

ParallelForPool::ParallelForPool(unsigned participants) {
  jobs_.reserve(kMaxOfferedJobs);
  if (participants < 2) return;
  workers_.reserve(participants - 1);
  try {
    // Workers keep the process's own priority: a loop's caller waits for its slowest chunk, so
    // a worker below the caller would hold the caller back whenever the machine is busy.
    for (unsigned i = 1; i < participants; ++i)
      workers_.push_back(StartThread({"parallel-for"}, [this] { WorkerMain(); }));
  } catch (...) {
    StopAndJoin();
    throw;
  }
}

ParallelForPool::~ParallelForPool() {
  StopAndJoin();
}

void ParallelForPool::StopAndJoin() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ParallelForPool::Run(std::uint32_t count, std::uint32_t minimumChunk, LoopBody body) {
  if (count == 0) return;
  minimumChunk = std::max<std::uint32_t>(minimumChunk, 1);
  if (workers_.empty() || tInPool || tRunningInline || count <= minimumChunk) {
    body(0, count);
    return;
  }

  // About four chunks per participating thread balance uneven work without many claims.
  const std::uint64_t spread = 4 * (static_cast<std::uint64_t>(workers_.size()) + 1);
  const std::uint64_t chunk = std::max<std::uint64_t>(minimumChunk, (count + spread - 1) / spread);
  Job job(body, count, chunk);
  {
    std::unique_lock lock(mutex_);
    if (jobs_.size() >= kMaxOfferedJobs) {
      lock.unlock();
      FlagScope inlineScope(tRunningInline);
      body(0, count);
      return;
    }
    jobs_.push_back(&job);
  }
  wake_.notify_all();

  {
    FlagScope inPoolScope(tInPool);
    job.Work();
  }

  {
    std::unique_lock lock(mutex_);
    const auto offered = std::find(jobs_.begin(), jobs_.end(), &job);
    if (offered != jobs_.end()) jobs_.erase(offered);
    // No worker can enter the job any more; sleep until those inside have left it. They leave
    // under the lock, so the job outlives their last touch of it.
    left_.wait(lock, [&] { return job.activeWorkers.load(std::memory_order_relaxed) == 0; });
  }
  if (job.error) std::rethrow_exception(job.error);
}

void ParallelForPool::WorkerMain() {
  tInPool = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    Job* job = jobs_.back();
    if (!job->HasWorkLeft()) {
      jobs_.pop_back();
      continue;
    }
    job->activeWorkers.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    job->Work();
    lock.lock();
    // The job may be gone as soon as the lock is released after this: touch nothing of it later.
    if (job->activeWorkers.fetch_sub(1, std::memory_order_relaxed) == 1) left_.notify_all();
  }
}

unsigned ProcessPoolParticipants(unsigned hardwareThreads) {
  if (hardwareThreads <= 3) return 1;
  return std::min(hardwareThreads / 2, 16u);
}

namespace {

std::mutex& ProcessPoolMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: loops may still run on other threads while the process ends.
std::atomic<ParallelForPool*> processPool{nullptr};

ParallelForPool& MakeProcessPool(unsigned participants) {
  std::lock_guard lock(ProcessPoolMutex());
  ParallelForPool* pool = processPool.load(std::memory_order_acquire);
  if (pool == nullptr) {
    pool = new ParallelForPool(participants);
    processPool.store(pool, std::memory_order_release);
  }
  return *pool;
}

}  // namespace

ParallelForPool& ProcessParallelForPool() {
  if (ParallelForPool* pool = processPool.load(std::memory_order_acquire)) return *pool;
  return MakeProcessPool(ProcessPoolParticipants(std::thread::hardware_concurrency()));
}

bool MakeProcessParallelForPool(unsigned participants) {
  if (processPool.load(std::memory_order_acquire) != nullptr) return false;
  ParallelForPool& made = MakeProcessPool(std::max(participants, 1u));
  return made.Participants() == std::max(participants, 1u);
}

}  // namespace crl::platform
