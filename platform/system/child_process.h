#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// Exit codes that the runner itself gives a child it ended.
inline constexpr std::int32_t kChildExitCanceled = 1223;
inline constexpr std::int32_t kChildExitTimedOut = 258;

using ChildOutputCallback = std::function<void(const char* bytes, std::size_t count)>;

struct ChildProcessRequest {
  // Path of the executable; it must name an existing regular file. A relative path is taken
  // from the caller's current folder, not from workingDirectory.
  std::u16string program;
  // One entry per argument; each reaches the child as exactly that argument.
  std::vector<std::u16string> arguments;
  // Empty means the caller's current folder.
  std::u16string workingDirectory;
  // Asked repeatedly while the child runs; true ends the child. May be empty.
  std::function<bool()> shouldCancel;
  // 0 or less means no limit.
  std::int64_t timeoutMs = 120000;
  // Bytes of captured output kept in the result.
  std::uint64_t outputLimit = 4194304;
  // When set, standard output goes to a pipe of its own and only to this function; the captured
  // stream is then standard error alone.
  ChildOutputCallback onStandardOutput;
  // Receives every chunk of the captured stream, also beyond outputLimit.
  ChildOutputCallback onOutputChunk;
};

struct ChildProcessResult {
  bool started = false;
  bool canceled = false;
  bool timedOut = false;
  // -1 until the child has ended. A child ended by a signal that the runner did not send
  // reports 128 + the signal number.
  std::int32_t exitCode = -1;
  // The captured stream as the child wrote it, at most outputLimit bytes.
  std::string output;
};

// Runs the program to its end and blocks the calling thread meanwhile; callbacks run on that
// thread. The child leads a process group of its own; when it ends, however it ends, the rest of
// that group is killed, so nothing it started in the group outlives the call. A cancel or
// time-out kills the whole group and gives kChildExitCanceled or kChildExitTimedOut, unless the
// child had already ended with a code of its own.
ChildProcessResult RunChildProcess(const ChildProcessRequest& request);

// One argument in the form that the Windows command-line splitting rules turn back into the same
// text. Children here get their arguments as a vector and never need it; it is for building
// command lines that are shown to users or handed to a Windows program.
std::u16string QuoteCommandLineArgument(std::u16string_view text);

}  // namespace crl::platform
