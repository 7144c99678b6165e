#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace crl::platform {

struct DetachedStart {
  bool started = false;
  pid_t pid = -1;
  // The program's exit code when it ended within the verdict wait.
  std::optional<int> exitCode;
};

// Starts argv[0] (looked up on PATH when it has no '/') with the other entries as its arguments,
// in a session of its own and without a death signal, so that it outlives the caller. Waits up to
// `verdictWait` for it to end, for programs such as openers whose exit code says whether they
// did their job; a program still running then is left to run. Nobody has to reap it: a child that
// outlives the wait is reaped in the background when it ends.
DetachedStart StartDetachedProcess(const std::vector<std::string>& argv,
                                   std::chrono::milliseconds verdictWait);

}  // namespace crl::platform
