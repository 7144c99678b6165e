#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace crl::platform::testing {

// Runs `step(0)`, `step(1)`, ... in a child process and kills it with SIGKILL part of the way
// through a step: it measures how long the second step took and kills the child that fraction
// (0 to 1) of such a step after the second one finished. Tests that spread the fraction over
// their rounds have the kill land at every point of a step (a write interrupted at a random
// moment). Empty when the child was killed as planned; otherwise what went wrong: a step
// failed, the child stalled, or it ended by itself.
inline std::string KillPartWayThroughAStep(const std::function<bool(int n)>& step,
                                           double fraction) {
  using Clock = std::chrono::steady_clock;
  int done[2];
  if (::pipe(done) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    ::close(done[0]);
    for (int n = 0; n < 100000; ++n) {
      if (!step(n)) ::_exit(2);
      const char tick = 1;
      if (::write(done[1], &tick, 1) != 1) ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(done[1]);
  std::string failure;
  Clock::time_point finished[2];
  for (Clock::time_point& at : finished) {
    pollfd p{done[0], POLLIN, 0};
    char tick = 0;
    if (::poll(&p, 1, 20000) != 1) {
      failure = "the child stalled";
    } else if (::read(done[0], &tick, 1) != 1) {
      failure = "a step failed";
    }
    at = Clock::now();
    if (!failure.empty()) break;
  }
  if (failure.empty()) {
    // Placing the kill, not waiting for anything: the child runs on meanwhile.
    const auto kill_at = finished[1] + (finished[1] - finished[0]) * fraction;
    while (Clock::now() < kill_at) {
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(done[0]);
  if (failure.empty() && !WIFSIGNALED(status)) {
    failure = "the child ended by itself with " + std::to_string(WEXITSTATUS(status));
  }
  return failure;
}

}  // namespace crl::platform::testing
