#pragma once

#include <cstdlib>
#include <cstring>

namespace crl::platform::testing {

// Takes a program's own "--name=value" flag out of argv, leaving the rest (Google Benchmark's)
// in order; the last value given wins, `fallback` when there is none.
inline int TakeIntFlag(int& argc, char** argv, const char* name, int fallback) {
  const std::size_t length = std::strlen(name);
  int value = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
      value = std::atoi(argv[i] + length + 1);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return value;
}

}  // namespace crl::platform::testing
