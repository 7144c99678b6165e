#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>

namespace crl::platform::testing {

// Waits until the process has ended (a zombie counts as ended), at most until the deadline.
// Works for processes that are not our children too.
inline bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds deadline) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return true;  // no such process any more
  pollfd entry{fd, POLLIN, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(deadline.count()));
  ::close(fd);
  return ready > 0;
}

}  // namespace crl::platform::testing
