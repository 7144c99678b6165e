#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace crl::platform::testing {

struct ToolRun {
  int exit_code = -1;  // -1 when the program could not be started or did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a program with `args` (no shell), in a UTF-8 locale, and gathers what it prints.
inline ToolRun RunTool(const std::vector<std::string>& args) {
  ToolRun run;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string locale = "LC_ALL=C.UTF-8";
  std::vector<char*> envp{locale.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
      run.output.append(buffer, got);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      run.exit_code = WEXITSTATUS(status);
    }
  }
  close(pipe_fds[0]);
  return run;
}

}  // namespace crl::platform::testing
