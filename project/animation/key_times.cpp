#include "project/animation/key_times.h"

#include <limits>

namespace rhv::project {

double TicksBetween(std::int64_t from, std::int64_t to) {
  return static_cast<double>(static_cast<__int128>(to) - static_cast<__int128>(from));
}

std::int64_t SaturatingAdd(std::int64_t time, std::int64_t offset) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(time, offset, &sum)) return sum;
  return offset > 0 ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
}

}  // namespace rhv::project
