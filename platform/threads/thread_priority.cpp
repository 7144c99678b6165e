#include "platform/threads/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace crl::platform {
namespace {

// Five nice steps give a below-normal thread about a third of a normal thread's share of a
// contended core: enough for the interface to keep precedence over background work without
// starving it.
constexpr int kNiceStep = 5;
constexpr int kHighestNice = -20;
constexpr int kLowestNice = 19;

int CallingThreadNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return errno == 0 ? nice : 0;
}

// "Normal" is the nice value the process was started with, so an editor run under nice(1) keeps
// its background threads below its own interface thread. Every priority change in the process
// goes through this file, so whichever thread gets here first still has that value.
int ProcessNice() {
  static const int nice = CallingThreadNice();
  return nice;
}

void SetCallingThreadNice(int offset) {
  const int nice = std::clamp(ProcessNice() + offset, kHighestNice, kLowestNice);
  // A refused raise (EACCES without CAP_SYS_NICE) is expected and leaves the thread unchanged.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace

void LowerThreadPriority() {
  SetCallingThreadNice(kNiceStep);
}

void RaiseThreadPriority() {
  SetCallingThreadNice(-kNiceStep);
}

void NormalThreadPriority() {
  SetCallingThreadNice(0);
}

}  // namespace crl::platform
