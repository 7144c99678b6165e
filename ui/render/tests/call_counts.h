#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace crl::ui {

// How many recorded calls start with `prefix`.
inline std::size_t CountPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

}  // namespace crl::ui
