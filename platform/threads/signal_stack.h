#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace crl::platform {

// The least room a thread's alternate signal stack must give a crash handler.
inline constexpr std::size_t kMinSignalStackBytes = 64 * 1024;

// Gives the calling thread an alternate signal stack while the object lives, so that a crash
// handler still runs when the thread has used up its own stack, and records where the thread's
// own stack lies. StartThread (thread_start.h) makes one first thing on every thread it starts.
// A stack of at least kMinSignalStackBytes that is already installed (a sanitizer's) is kept.
class ThreadSignalStack {
 public:
  ThreadSignalStack();
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* mapping_ = nullptr;
  std::size_t mappingBytes_ = 0;
  stack_t previous_{};
};

// The same for a thread that runs until the process ends (the main thread): the stack is
// installed once and never taken away.
void KeepThreadSignalStack();

// The calling thread's own stack as recorded by ThreadSignalStack or KeepThreadSignalStack: its
// lowest and highest address and the size of the guard below it; all 0 when nothing was
// recorded on this thread. Async-signal-safe.
struct ThreadStackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  std::size_t guard = 0;
};
ThreadStackBounds CurrentThreadStackBounds();

}  // namespace crl::platform
