#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::platform::testing {

// A private X server for one test: Xvfb on a display number it picks itself (-displayfd), with
// its own runtime folder, stopped and reaped when the object goes. Tests that need a display
// make one of these; Started() is false when no Xvfb could be started (the test then skips).
class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1280x800x24") {
    if (runtime_.path().empty()) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string fdText = std::to_string(fds[1]);
    const std::string screenText = screen;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::fcntl(fds[1], F_SETFD, 0);  // the write end stays open across exec
      ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
      const char* argv[] = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0",
                            screenText.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execvp("Xvfb", const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  ~XvfbServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }

  // Runs a program against this display (setxkbmap, a window manager); true when it exited 0.
  bool Run(std::vector<std::string> args) const {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("DISPLAY", display_.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    if (child < 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  TempFolder runtime_{"crl-xvfb"};
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace crl::platform::testing
