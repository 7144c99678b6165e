#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace crl::platform {

// How a new process stands towards the one that starts it.
enum class SpawnGrouping {
  // Leader of a process group of its own, so that killing -pid ends it together with every
  // process it starts that stays in the group.
  kOwnProcessGroup,
  // Leader of a new session: no controlling terminal and no group shared with the caller.
  kNewSession,
};

struct SpawnOptions {
  // Executed as it is: no PATH search happens here (see FindProgramOnPath).
  std::filesystem::path program;
  // argv[1...]; argv[0] is the program path.
  std::vector<std::string> arguments;
  // Empty keeps the caller's current folder.
  std::filesystem::path workingDirectory;
  // Descriptors that become the child's 0, 1 and 2; -1 gives it /dev/null instead.
  int standardInput = 0;
  int standardOutput = 1;
  int standardError = 2;
  SpawnGrouping grouping = SpawnGrouping::kOwnProcessGroup;
  // The child gets SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG).
  bool dieWithParent = true;
};

struct SpawnResult {
  // The child's process id when it reached exec; -1 otherwise.
  pid_t pid = -1;
  // errno of the step that failed (fork, chdir, exec, ...); 0 on success.
  int error = 0;
};

// Forks and execs with the caller's environment. The child inherits only the three descriptors it
// is given, starts with the default signal mask and dispositions (a caller that ignores SIGPIPE
// must not pass that on), and reports a failed chdir or exec back through a close-on-exec status
// pipe, so a missing program is a failure here rather than a child that exits with 127 later.
// The caller owns the child and must reap it.
SpawnResult SpawnProcess(const SpawnOptions& options);

// The first executable regular file named `name` in the folders of PATH (or the system default
// folders when PATH is unset); empty when there is none. A name containing '/' is returned as it
// is when it names an executable regular file.
std::filesystem::path FindProgramOnPath(const std::string& name);

// The exit code that a wait status stands for: the code of a normal exit, 128 + the signal number
// for a child ended by a signal, 1 when the status says neither.
int ExitCodeFromWaitStatus(int status);

}  // namespace crl::platform
