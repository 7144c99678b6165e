#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace crl::ui::testing {

// Another program on the test's display (xclip, a window manager): started with its arguments
// (no shell), DISPLAY set to the test's server and `extraEnvironment` ("NAME=value", replacing
// the test's own) added, given `input` on
// its standard input and its standard output gathered. Stopped with SIGTERM and reaped when the
// object goes, if it is still running.
class PeerProgram {
 public:
  PeerProgram(const std::string& display, std::vector<std::string> args, std::string input = {},
              std::vector<std::string> extraEnvironment = {}) {
    extraEnvironment.push_back("DISPLAY=" + display);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      const auto replaced = [&](const std::string& given) {
        const size_t name = given.find('=') + 1;
        return entry.substr(0, name) == std::string_view(given).substr(0, name);
      };
      if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(), replaced)) {
        environment.emplace_back(entry);
      }
    }
    for (std::string& e : extraEnvironment)
      environment.push_back(std::move(e));
    std::vector<char*> argv, envp;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after a fork of a threaded process.
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (devnull >= 0) ::dup2(devnull, 2);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (devnull >= 0) ::close(devnull);
    ::close(in[0]);
    ::close(out[1]);
    if (pid_ < 0) {
      ::close(in[1]);
      ::close(out[0]);
      return;
    }
    writer_ = std::thread([fd = in[1], input = std::move(input)] {
      // A program that stops reading early must not end the test with SIGPIPE.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      size_t done = 0;
      while (done < input.size()) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    });
    reader_ = std::thread([this, fd = out[0]] {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<size_t>(n));
      }
      ::close(fd);
    });
  }

  ~PeerProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (writer_.joinable()) writer_.join();
    if (reader_.joinable()) reader_.join();
  }

  PeerProgram(const PeerProgram&) = delete;
  PeerProgram& operator=(const PeerProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // For signals a test sends the program (a reload); -1 when it did not start.
  pid_t Pid() const { return pid_; }

  // Whether it has exited; the exit code is then in ExitCode. Never waits.
  bool Ended() {
    if (ended_ || pid_ <= 0) return ended_;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  int ExitCode() const { return exitCode_; }

  // Everything it wrote to its standard output; whole once it has ended.
  std::string Output() {
    if (ended_ && reader_.joinable()) reader_.join();
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  std::thread writer_;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace crl::ui::testing
