#pragma once

// What the benchmarks that set our code against another program report: the median of their
// rounds and the CPU seconds each side used, counted the same way on both sides.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace crl::platform::testing {

// The middle round (the upper of the two middles for an even count); 0 when there was none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// User and system seconds of this process (RUSAGE_SELF, all its threads) or of the children it
// has waited for (RUSAGE_CHILDREN).
inline double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One side's round.
struct WallAndCpu {
  double wall = 0;
  double cpu = 0;
};

// Both sides' timings over the rounds.
struct SideBySide {
  std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu;
};

// Runs the two sides `rounds` times, alternating which goes first so that neither always finds
// the caches warm. Each side is called as side(round, WallAndCpu*) and answers whether it
// succeeded; false at the first failure.
template <typename Ours, typename Theirs>
bool RunAlternatingRounds(int rounds, Ours&& ours, Theirs&& theirs, SideBySide& timings) {
  for (int round = 0; round < rounds; ++round) {
    WallAndCpu a;
    WallAndCpu b;
    const bool ok = round % 2 == 0 ? ours(round, &a) && theirs(round, &b)
                                   : theirs(round, &b) && ours(round, &a);
    if (!ok) return false;
    timings.oursWall.push_back(a.wall);
    timings.oursCpu.push_back(a.cpu);
    timings.theirsWall.push_back(b.wall);
    timings.theirsCpu.push_back(b.cpu);
  }
  return true;
}

// Runs the program (found on the search path) with the arguments and waits for it; the timing,
// when given, gets its wall seconds and the CPU seconds it used (as a waited-for child). False
// when it could not start or did not exit with 0.
inline bool RunTimedProgram(std::vector<std::string> arguments, WallAndCpu* timing) {
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(child, &status, 0);
  if (timing != nullptr) {
    timing->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing->cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ffmpeg program, quiet and free to overwrite, with the arguments.
inline bool RunTimedFfmpeg(std::vector<std::string> arguments, WallAndCpu* timing) {
  std::vector<std::string> all{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunTimedProgram(std::move(all), timing);
}

// A clip to benchmark with: FFmpeg's moving test pattern at 1920 x 1080 and 30 frames a second
// for the seconds, H.264 at its fastest preset.
inline bool MakeBenchClip1080p30(const std::string& path, int seconds) {
  return RunTimedFfmpeg(
      {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds),
       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path},
      nullptr);
}

}  // namespace crl::platform::testing
