#include "platform/system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/system/process_spawn.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kCaptureChunkBytes = 4096;
constexpr std::size_t kStandardOutputChunkBytes = 65536;
constexpr int kStandardOutputPipeBytes = 1048576;
// How often cancel and time-out are looked at while the child is quiet. Output and the child's
// end wake the wait at once, so this does not delay what the child writes.
constexpr int kCheckIntervalMs = 15;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

bool MakePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.Reset(fds[0]);
  pipe.write.Reset(fds[1]);
  const int flags = ::fcntl(fds[0], F_GETFL);
  return flags >= 0 && ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) == 0;
}

// Reads what the pipe holds right now, in chunks of at most `chunk` bytes, and closes it at end
// of file or on an error. Only what is there when it starts is read: a writer that keeps filling
// the pipe cannot keep the caller here.
void DrainAvailable(UniqueFd& fd, std::size_t chunk, const ChildOutputCallback& sink) {
  if (!fd.valid()) return;
  int available = 0;
  if (::ioctl(fd.get(), FIONREAD, &available) != 0 || available < 0) available = 0;
  std::size_t left = static_cast<std::size_t>(available);
  char buffer[kStandardOutputChunkBytes];
  do {
    const std::size_t want = std::min(chunk, left == 0 ? chunk : left);
    const ssize_t n = ::read(fd.get(), buffer, want);
    if (n > 0) {
      sink(buffer, static_cast<std::size_t>(n));
      left -= std::min(left, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.Reset();
    return;
  } while (left > 0);
}

// True once the child has ended, without reaping it: while it is a zombie its process id, and
// with it the id of its process group, cannot be given to another process.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;  // ECHILD: nothing left to wait for
  }
  return info.si_pid == pid;
}

void KillGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
}

void WaitForActivity(const UniqueFd& capture, const UniqueFd& standardOutput,
                     const UniqueFd& childEnd) {
  pollfd fds[3];
  nfds_t count = 0;
  for (const UniqueFd* fd : {&capture, &standardOutput, &childEnd}) {
    if (fd->valid()) fds[count++] = pollfd{fd->get(), POLLIN, 0};
  }
  ::poll(fds, count, kCheckIntervalMs);
}

}  // namespace

ChildProcessResult RunChildProcess(const ChildProcessRequest& request) {
  ChildProcessResult result;
  if (request.program.empty()) return result;
  std::error_code error;
  std::filesystem::path program(NarrowText(request.program));
  // Made absolute here so that a working folder given to the child does not change which
  // program a relative path names.
  if (std::filesystem::path absolute = std::filesystem::absolute(program, error); !error) {
    program = std::move(absolute);
  }
  if (!std::filesystem::is_regular_file(program, error)) return result;

  Pipe capture;
  if (!MakePipe(capture)) return result;
  Pipe standardOutput;
  const bool separateStandardOutput = static_cast<bool>(request.onStandardOutput);
  if (separateStandardOutput) {
    if (!MakePipe(standardOutput)) return result;
    // A larger buffer where the system allows it; the default one only makes the child wait.
    ::fcntl(standardOutput.write.get(), F_SETPIPE_SZ, kStandardOutputPipeBytes);
  }

  SpawnOptions options;
  options.program = program;
  options.arguments.reserve(request.arguments.size());
  for (const std::u16string& argument : request.arguments) {
    options.arguments.push_back(NarrowText(argument));
  }
  options.workingDirectory = std::filesystem::path(NarrowText(request.workingDirectory));
  options.standardInput = ::fcntl(0, F_GETFD) >= 0 ? 0 : -1;
  options.standardOutput =
      separateStandardOutput ? standardOutput.write.get() : capture.write.get();
  options.standardError = capture.write.get();
  options.grouping = SpawnGrouping::kOwnProcessGroup;
  options.dieWithParent = true;
  const SpawnResult spawned = SpawnProcess(options);
  // Only the child may hold the write ends, or the pipes would never report end of file.
  capture.write.Reset();
  standardOutput.write.Reset();
  if (spawned.pid < 0) return result;

  const pid_t pid = spawned.pid;
  result.started = true;
  const Clock::time_point start = Clock::now();
  // Readable once the child ends; without it the wait falls back to the check interval.
  UniqueFd childEnd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  const ChildOutputCallback keep = [&](const char* bytes, std::size_t count) {
    if (request.onOutputChunk) request.onOutputChunk(bytes, count);
    const std::uint64_t kept = result.output.size();
    const std::uint64_t room = request.outputLimit > kept ? request.outputLimit - kept : 0;
    result.output.append(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(count, room)));
  };
  const auto drain = [&] {
    DrainAvailable(capture.read, kCaptureChunkBytes, keep);
    DrainAvailable(standardOutput.read, kStandardOutputChunkBytes, request.onStandardOutput);
  };

  std::int32_t endedByUs = 0;
  while (true) {
    drain();
    if (!result.canceled && request.shouldCancel && request.shouldCancel()) {
      result.canceled = true;
      if (endedByUs == 0) endedByUs = kChildExitCanceled;
      KillGroup(pid);
    }
    if (!result.timedOut && request.timeoutMs > 0) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      if (elapsed.count() >= request.timeoutMs) {
        result.timedOut = true;
        if (endedByUs == 0) endedByUs = kChildExitTimedOut;
        KillGroup(pid);
      }
    }
    if (HasEnded(pid)) break;
    WaitForActivity(capture.read, standardOutput.read, childEnd);
  }

  // Whatever the child left running in its group ends with it.
  KillGroup(pid);
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  // Only what is already in the pipes: a process that left the group may hold them open for ever.
  drain();

  if (reaped != pid) {
    result.exitCode = 1;
  } else if (endedByUs != 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    result.exitCode = endedByUs;
  } else {
    result.exitCode = ExitCodeFromWaitStatus(status);
  }
  return result;
}

std::u16string QuoteCommandLineArgument(std::u16string_view text) {
  if (!text.empty() && text.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) {
    return std::u16string(text);
  }
  std::u16string quoted(1, u'"');
  std::size_t backslashes = 0;
  for (const char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a double quote follows them.
    quoted.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    quoted.push_back(c);
    backslashes = 0;
  }
  quoted.append(2 * backslashes, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

}  // namespace crl::platform
