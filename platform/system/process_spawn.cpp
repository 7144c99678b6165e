#include "platform/system/process_spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/files/posix_file.h"

extern char** environ;

namespace crl::platform {
namespace {

// Everything the child needs, prepared before fork: between fork and exec only
// async-signal-safe calls are allowed, so nothing may allocate there.
struct ChildPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  const char* workingDirectory = nullptr;
  int descriptors[3] = {-1, -1, -1};
  SpawnGrouping grouping = SpawnGrouping::kOwnProcessGroup;
  bool dieWithParent = true;
  pid_t parentPid = 0;
  int statusFd = -1;
};

[[noreturn]] void ReportAndExit(int statusFd, int error) {
  // A short write only makes the parent see a truncated report, which it treats as a failure.
  [[maybe_unused]] ssize_t written = ::write(statusFd, &error, sizeof error);
  ::_exit(127);
}

void ResetSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Handlers are reset by exec, but ignored signals stay ignored: undo that.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      struct sigaction defaults {};
      defaults.sa_handler = SIG_DFL;
      sigaction(sig, &defaults, nullptr);
    }
  }
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  int statusFd = plan.statusFd;
  if (statusFd <= 2) {
    // Keep the status pipe clear of the three slots that are about to be filled.
    statusFd = ::fcntl(statusFd, F_DUPFD_CLOEXEC, 3);
    if (statusFd < 0) ::_exit(127);
  }
  if (plan.grouping == SpawnGrouping::kNewSession) {
    if (::setsid() < 0) ReportAndExit(statusFd, errno);
  } else if (::setpgid(0, 0) != 0) {
    ReportAndExit(statusFd, errno);
  }
  if (plan.dieWithParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ReportAndExit(statusFd, errno);
    // The parent may have gone before the death signal was armed.
    if (::getppid() != plan.parentPid) ::_exit(127);
  }
  ResetSignals();

  // Lift every source above 2 first, so that no dup2 below overwrites a source still needed.
  int lifted[3];
  for (int i = 0; i < 3; ++i) {
    lifted[i] = ::fcntl(plan.descriptors[i], F_DUPFD_CLOEXEC, 3);
    if (lifted[i] < 0) ReportAndExit(statusFd, errno);
  }
  for (int i = 0; i < 3; ++i) {
    if (::dup2(lifted[i], i) < 0) ReportAndExit(statusFd, errno);
  }
  // Descriptors that some library opened without O_CLOEXEC must not reach the child either.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

  if (plan.workingDirectory != nullptr && ::chdir(plan.workingDirectory) != 0) {
    ReportAndExit(statusFd, errno);
  }
  ::execve(plan.program, plan.argv, environ);
  ReportAndExit(statusFd, errno);
}

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

SpawnResult SpawnProcess(const SpawnOptions& options) {
  const std::string program = options.program.string();
  if (program.empty()) return {-1, ENOENT};
  std::vector<std::string> strings;
  strings.reserve(options.arguments.size() + 1);
  strings.push_back(program);
  strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string workingDirectory = options.workingDirectory.string();

  ChildPlan plan;
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.workingDirectory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
  plan.grouping = options.grouping;
  plan.dieWithParent = options.dieWithParent;
  plan.parentPid = ::getpid();

  UniqueFd devNull;
  const int requested[3] = {options.standardInput, options.standardOutput, options.standardError};
  for (int i = 0; i < 3; ++i) {
    if (requested[i] < 0 && !devNull.valid()) {
      devNull.Reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
      if (!devNull.valid()) return {-1, errno};
    }
    plan.descriptors[i] = requested[i] < 0 ? devNull.get() : requested[i];
  }

  int statusPipe[2];
  if (::pipe2(statusPipe, O_CLOEXEC) != 0) return {-1, errno};
  UniqueFd statusRead(statusPipe[0]);
  UniqueFd statusWrite(statusPipe[1]);
  plan.statusFd = statusWrite.get();

  const pid_t pid = ::fork();
  if (pid < 0) return {-1, errno};
  if (pid == 0) RunChild(plan);

  // The read below ends with EOF once exec has closed the child's copy of the write end.
  statusWrite.Reset();
  int childError = 0;
  std::size_t received = 0;
  while (received < sizeof childError) {
    const ssize_t n = ::read(statusRead.get(), reinterpret_cast<char*>(&childError) + received,
                             sizeof childError - received);
    if (n > 0) {
      received += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (received == 0) return {pid, 0};

  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return {-1, received == sizeof childError && childError != 0 ? childError : EIO};
}

std::filesystem::path FindProgramOnPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) {
    return IsExecutableFile(name) ? std::filesystem::path(name) : std::filesystem::path();
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    // An empty entry means the current folder, as it does for the shell and execvp.
    std::filesystem::path candidate =
        std::filesystem::path(folder.empty() ? "." : std::string(folder)) / name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

int ExitCodeFromWaitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace crl::platform
