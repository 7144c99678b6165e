#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace crl::ui::testing {

// How many recorded renderer calls start with `prefix` ("DrawText \"Name\"", "FillRect 8 26").
inline size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.compare(0, prefix.size(), prefix) == 0;
  }));
}

}  // namespace crl::ui::testing
