#pragma once

// What the benchmarks that set our code against another program report: the median of their
// rounds and the CPU seconds each side used, counted the same way on both sides.

#include <sys/resource.h>

#include <algorithm>
#include <vector>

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

}  // namespace crl::platform::testing
