#include "platform/system/detached_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/posix_file.h"
#include "platform/system/process_spawn.h"
#include "platform/threads/thread_start.h"

namespace crl::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds wait) {
  UniqueFd childEnd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!childEnd.valid()) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + wait;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{childEnd.get(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready > 0) break;
  }
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid) return std::nullopt;
  return ExitCodeFromWaitStatus(status);
}

void ReapInBackground(pid_t pid) {
  try {
    StartThread({"child-reaper", ThreadPriority::BelowNormal}, [pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays a zombie until this process ends; nothing worse.
  }
}

}  // namespace

DetachedStart StartDetachedProcess(const std::vector<std::string>& argv,
                                   std::chrono::milliseconds verdictWait) {
  DetachedStart start;
  if (argv.empty()) return start;
  SpawnOptions options;
  options.program = FindProgramOnPath(argv[0]);
  if (options.program.empty()) return start;
  options.arguments.assign(argv.begin() + 1, argv.end());
  options.grouping = SpawnGrouping::kNewSession;
  options.dieWithParent = false;
  const SpawnResult spawned = SpawnProcess(options);
  if (spawned.pid < 0) return start;

  start.started = true;
  start.pid = spawned.pid;
  if (verdictWait.count() > 0) {
    start.exitCode = WaitForExit(spawned.pid, verdictWait);
    if (start.exitCode) return start;
  }
  ReapInBackground(spawned.pid);
  return start;
}

}  // namespace crl::platform
