#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace crl::platform {

// Runs a loop body over [0, count) in chunks on a fixed set of worker threads (at the process's
// own priority) and on the calling thread at once, and returns when the whole range is done. Several threads may
// run loops on one pool at the same time; a loop started inside a body runs entirely on the
// thread that started it, so nested loops never wait for busy workers.
class ParallelForPool {
 public:
  // The most loops offered to the workers at once; further loops run on their callers.
  static constexpr std::size_t kMaxOfferedJobs = 16;

  // Starts participants - 1 worker threads (none for 0 or 1); the caller of each loop is the
  // last participant. Throws std::system_error when a thread cannot be started, after stopping
  // the ones already started.
  explicit ParallelForPool(unsigned participants);
  // Must not run while a loop of this pool is running.
  ~ParallelForPool();

  ParallelForPool(const ParallelForPool&) = delete;
  ParallelForPool& operator=(const ParallelForPool&) = delete;

  // Calls body(begin, end) (std::uint32_t each, end exclusive) for disjoint sub-ranges that
  // together cover [0, count) exactly once, possibly on several threads at once and in any
  // order, and returns after every call has returned. A minimum chunk of 0 counts as 1. If a
  // body throws, no further chunk is started, and once the others have returned the first
  // exception is rethrown on the calling thread. Allocates nothing.
  template <typename Body>
  void ParallelFor(std::uint32_t count, std::uint32_t minimumChunk, Body&& body) {
    Run(count, minimumChunk, LoopBody::Of(body));
  }

  // The workers and the caller of a loop.
  unsigned Participants() const { return static_cast<unsigned>(workers_.size()) + 1; }

 private:
  // A non-owning reference to the caller's body, so that a loop needs no allocation.
  class LoopBody {
   public:
    template <typename F>
    static LoopBody Of(F& body) {
      return LoopBody(const_cast<void*>(static_cast<const void*>(std::addressof(body))),
                      [](void* target, std::uint32_t begin, std::uint32_t end) {
                        (*static_cast<F*>(target))(begin, end);
                      });
    }
    void operator()(std::uint32_t begin, std::uint32_t end) const { call_(target_, begin, end); }

   private:
    using Call = void (*)(void*, std::uint32_t, std::uint32_t);
    LoopBody(void* target, Call call) : target_(target), call_(call) {}
    void* target_;
    Call call_;
  };

  struct Job;

  void Run(std::uint32_t count, std::uint32_t minimumChunk, LoopBody body);
  void WorkerMain();
  void StopAndJoin();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Callers sleep on this until the last worker has left their loop.
  std::condition_variable left_;
  std::vector<Job*> jobs_;  // offered loops, oldest first; idle workers serve the newest
  bool stop_ = false;
};

// The participant count of the process-wide pool for a machine with that many hardware threads:
// half of them when there are more than 3, else 1, and at most 16, so that loops leave the rest
// of the machine to the interface and to the other workers.
unsigned ProcessPoolParticipants(unsigned hardwareThreads);

// The one pool that CPU-heavy loops of the whole process share (picture kernels, mask
// rasterisation), made on first use with ProcessPoolParticipants of the machine's thread count.
ParallelForPool& ProcessParallelForPool();
// Makes the process-wide pool with this many participants (at least 1) instead of the machine's
// share, for programs that measure at a chosen thread count. False, changing nothing, when the
// pool already exists.
bool MakeProcessParallelForPool(unsigned participants);

}  // namespace crl::platform
