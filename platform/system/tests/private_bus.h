#pragma once

// A private message bus for tests of the D-Bus backends, so that stand-in services can be
// served without touching the user's own session.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/posix_file.h"
#include "platform/system/process_spawn.h"
#include "platform/system/tests/test_support.h"

namespace crl::platform::testing {

// dbus-daemon on a socket in a temporary folder.
class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& folder) {
    const auto config = folder / "bus.conf";
    WriteFile(config,
              "<busconfig><type>session</type><listen>unix:path=" + (folder / "bus").string() +
                  "</listen><auth>EXTERNAL</auth>"
                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow receive_sender=\"*\"/>"
                  "<allow own=\"*\"/></policy></busconfig>");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    UniqueFd read(fds[0]), write(fds[1]);
    SpawnOptions options;
    options.program = FindProgramOnPath("dbus-daemon");
    if (options.program.empty()) return;
    options.arguments = {"--config-file=" + config.string(), "--nofork", "--nopidfile",
                         "--print-address=1"};
    options.standardOutput = write.get();
    options.standardError = -1;  // it complains about its descriptor limit when not root
    pid_ = SpawnProcess(options).pid;
    write.Reset();
    // The daemon prints its address once it listens.
    std::string text;
    char buffer[512];
    while (text.find('\n') == std::string::npos) {
      pollfd entry{read.get(), POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) return;
      const ssize_t n = ::read(read.get(), buffer, sizeof buffer);
      if (n <= 0) return;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    address_ = text.substr(0, text.find('\n'));
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace crl::platform::testing
