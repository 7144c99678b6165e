#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace crl::platform::test {

// The test binary doubles as the program that crashes: started as
//   <binary> --crash-child <scenario> <folder>
// it installs the crash reporter with its crash folder in <folder>/Crashes and its log at
// <folder>/startup.log, and then crashes the way the scenario names.
inline constexpr char kCrashChildSwitch[] = "--crash-child";
inline constexpr char kChildProductName[] = "Crash Test";
// The test binary's own name, as stack walks and module lists give it.
inline constexpr char kBinary[] = "crl_platform_crash_handlers_tests";

// Given after the folder, the child raises its core file limit to the hard limit before it
// installs the reporter (the sanitizers lower it at start).
inline constexpr char kAllowCoreSwitch[] = "--allow-core";

// Runs the scenario. Returns the exit code when the scenario did not end the process.
int RunCrashChildScenario(const std::string& scenario, const std::filesystem::path& folder,
                          bool allowCore);

struct ChildRun {
  bool finished = false;  // false: killed at the deadline
  int status = 0;         // as waitpid reports it
  std::string errors;     // what the child wrote on standard error
  // The soft core file limit the child had when it ended ("unlimited" or a number of bytes);
  // empty when it could not be read.
  std::string coreLimitAtEnd;
};

// How the child is started beside its scenario.
struct ChildOptions {
  // Core files allowed up to the hard limit: otherwise the child starts with no core at all.
  bool allowCore = false;
  // Standard error is a pipe nobody reads any more, as when the reader of the editor's output
  // went away first; `errors` stays empty.
  bool errorsClosed = false;
};

// Starts the scenario in a child process working in `folder` (where no core file may be left),
// with the sanitizers leaving the fault signals to the crash handlers, no crash dialog unless the
// extra environment variables given set CRL_CRASH_DIALOG, and those variables. Waits at most 30
// seconds.
ChildRun RunCrashChild(const std::string& scenario, const std::filesystem::path& folder,
                       const std::vector<std::pair<std::string, std::string>>& environment = {},
                       const ChildOptions& options = {});

}  // namespace crl::platform::test
