#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::platform::testing {

// An Xvfb process on its way up: the read end of the pipe it writes its display number to, and
// its private runtime folder.
struct XvfbLaunch {
  std::string screen;
  std::unique_ptr<platform::testing::TempFolder> runtime;
  pid_t pid = -1;
  int displayPipe = -1;
  pid_t starter = ::getpid();

  // Stops a server nobody took (in the process that started it, not in a forked test child that
  // exits through the static destructors).
  void Abandon() {
    if (displayPipe >= 0) ::close(displayPipe);
    if (pid > 0 && ::getpid() == starter) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    displayPipe = -1;
    runtime.reset();
  }
};

// Starts Xvfb on a display number it picks itself (-displayfd), without waiting for it.
inline XvfbLaunch LaunchXvfb(const std::string& screen) {
  XvfbLaunch launch;
  launch.screen = screen;
  launch.runtime = std::make_unique<platform::testing::TempFolder>("crl-xvfb");
  if (launch.runtime->path().empty()) return launch;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return launch;
  const std::string fdText = std::to_string(fds[1]);
  launch.pid = ::fork();
  if (launch.pid == 0) {
    ::fcntl(fds[1], F_SETFD, 0);  // the write end stays open across exec
    ::setenv("XDG_RUNTIME_DIR", launch.runtime->path().c_str(), 1);
    const char* argv[] = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execvp("Xvfb", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (launch.pid < 0) {
    ::close(fds[0]);
    return launch;
  }
  launch.displayPipe = fds[0];
  return launch;
}

// Starting Xvfb is most of what a short display test costs. Each server a test takes is fresh
// (nothing one test leaves on a display reaches the next), but once a test binary has asked for a
// second server of one screen, the next one is started while the test runs, so that the next
// test finds it up or nearly so (a binary that asks once starts no spare).
class XvfbPrestart {
 public:
  static XvfbLaunch Take(const std::string& screen) {
    XvfbPrestart& self = Instance();
    std::lock_guard lock(self.mutex_);
    ++self.taken_[screen];
    if (self.next_.screen == screen && self.next_.pid > 0) return std::exchange(self.next_, {});
    self.next_.Abandon();
    return LaunchXvfb(screen);
  }
  static void StartNext(const std::string& screen) {
    XvfbPrestart& self = Instance();
    std::lock_guard lock(self.mutex_);
    if (self.taken_[screen] < 2) return;
    self.next_.Abandon();
    self.next_ = LaunchXvfb(screen);
  }

 private:
  static XvfbPrestart& Instance() {
    static XvfbPrestart instance;
    return instance;
  }
  ~XvfbPrestart() { next_.Abandon(); }

  std::mutex mutex_;
  std::map<std::string, int> taken_;
  XvfbLaunch next_;
};

// A private X server for one test, with its own runtime folder, stopped and reaped when the
// object goes. Tests that need a display make one of these; Started() is false when no Xvfb could
// be started (the test then skips).
class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1280x800x24") {
    XvfbLaunch launch = XvfbPrestart::Take(screen);
    runtime_ = std::move(launch.runtime);
    pid_ = launch.pid;
    if (launch.displayPipe < 0) return;
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{launch.displayPipe, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      const ssize_t n = ::read(launch.displayPipe, &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    ::close(launch.displayPipe);
    if (!number.empty()) display_ = ":" + number;
    if (Started()) XvfbPrestart::StartNext(screen);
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
  std::unique_ptr<platform::testing::TempFolder> runtime_;
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace crl::platform::testing
