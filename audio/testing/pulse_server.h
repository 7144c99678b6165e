#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::audio::testing {

// A PulseAudio server of the test's own, on a private runtime folder, with only the native
// protocol loaded: sinks and sources are added by the test. While it lives, PULSE_SERVER points
// the process's clients at it; the destructor stops the server and restores the variable.
class PrivatePulseServer {
 public:
  // `script` holds server commands run at start ("load-module module-null-sink sink_name=a",
  // "set-default-sink a"), so that a test's devices exist before it connects.
  explicit PrivatePulseServer(const std::vector<std::string>& script = {}) : folder_("crl-pulse") {
    if (folder_.path().empty()) return;
    socket_ = (folder_.path() / "native").string();
    const std::string dir = folder_.path().string();
    std::string text =
        "load-module module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1\n";
    for (const std::string& line : script)
      text += line + "\n";
    crl::platform::testing::WriteText(folder_.path() / "server.pa", text);
    std::vector<std::string> args = {"pulseaudio",
                                     "-n",
                                     "--file=" + dir + "/server.pa",
                                     "--daemonize=no",
                                     "--use-pid-file=no",
                                     "--exit-idle-time=-1",
                                     "--disallow-exit=yes",
                                     "--log-target=stderr",
                                     "--log-level=error"};
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",      "HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir,  "PULSE_RUNTIME_PATH=" + dir,
                                    "PULSE_STATE_PATH=" + dir, "LC_ALL=C.UTF-8"};
    server_ = Spawn(args, env, (folder_.path() / "server.log").string());
    if (server_ <= 0) return;
    const char* previous = getenv("PULSE_SERVER");
    if (previous != nullptr) previous_ = previous;
    setenv("PULSE_SERVER", Address().c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Control({"info"}).has_value()) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~PrivatePulseServer() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      int status = 0;
      waitpid(server_, &status, 0);
    }
    if (previous_) {
      setenv("PULSE_SERVER", previous_->c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  }
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  // False when the server could not be started; tests that need it fail with that.
  bool Ready() const { return ready_; }
  std::string Address() const { return "unix:" + socket_; }
  std::string Log() const {
    return crl::platform::testing::ReadFile(folder_.path() / "server.log");
  }

  // Unloads the module whose arguments contain `argument` ("sink_name=a"); false when none.
  bool UnloadModuleWith(const std::string& argument) {
    const std::optional<std::string> modules = Control({"list", "short", "modules"});
    if (!modules) return false;
    size_t line_start = 0;
    while (line_start < modules->size()) {
      size_t line_end = modules->find('\n', line_start);
      if (line_end == std::string::npos) line_end = modules->size();
      const std::string line = modules->substr(line_start, line_end - line_start);
      if (line.find(argument) != std::string::npos) {
        return Control({"unload-module", line.substr(0, line.find('\t'))}).has_value();
      }
      line_start = line_end + 1;
    }
    return false;
  }
  bool SetDefaultSink(const std::string& name) {
    return Control({"set-default-sink", name}).has_value();
  }
  bool SetDefaultSource(const std::string& name) {
    return Control({"set-default-source", name}).has_value();
  }

  // Runs pactl against this server; its output, or none when it failed.
  std::optional<std::string> Control(const std::vector<std::string>& command) const {
    std::vector<std::string> args = {"pactl", "--server=" + Address()};
    args.insert(args.end(), command.begin(), command.end());
    const std::string log = (folder_.path() / "pactl.out").string();
    const pid_t child = Spawn(
        args, {"PATH=/usr/bin:/bin", "HOME=" + folder_.path().string(), "LC_ALL=C.UTF-8"}, log);
    if (child <= 0) return std::nullopt;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return std::nullopt;
    }
    return crl::platform::testing::ReadFile(log);
  }

 private:
  static pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env)
      envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
  }

  crl::platform::testing::TempFolder folder_;
  std::string socket_;
  pid_t server_ = -1;
  bool ready_ = false;
  std::optional<std::string> previous_;
};

}  // namespace crl::audio::testing
