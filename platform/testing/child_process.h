#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/testing/test_sync.h"

namespace crl::platform::testing {

// A second process for tests of code that talks across processes: `body` runs in a forked child
// and its result becomes the child's exit code. Fork while the test process runs no other thread
// of its own (start threads after), so the child begins from a consistent copy. The child leaves
// with _exit: no test framework teardown, no leak report of the parent's memory.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body) {
    pid_ = ::fork();
    if (pid_ == 0) ::_exit(body());
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The exit code when the child has ended by now (-1 for an end by a signal); nothing while it
  // runs. Never waits.
  std::optional<int> Poll() {
    if (pid_ <= 0) return -1;
    if (reaped_) return exitCode_;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) return std::nullopt;
    reaped_ = true;
    exitCode_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

  // The exit code once the child has ended, waiting up to the shared deadline; -1 when it did not
  // end in time (it is killed) or ended by a signal.
  int Wait() {
    if (pid_ <= 0) return -1;
    if (reaped_) return exitCode_;
    int status = 0;
    const bool ended = test_sync::Eventually([&] {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      return done == pid_ || done < 0;
    });
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    reaped_ = true;
    exitCode_ = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
};

}  // namespace crl::platform::testing
