#include "project/animation/key_times.h"

namespace rhv::project {

double TicksBetween(std::int64_t from, std::int64_t to) {
  return static_cast<double>(static_cast<__int128>(to) - static_cast<__int128>(from));
}

}  // namespace rhv::project
