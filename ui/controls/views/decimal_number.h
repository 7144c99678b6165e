#pragma once

#include <cstdint>
#include <string>

namespace crl::ui {

// A whole number in plain decimal digits, for the positions the views announce.
inline std::u16string DecimalNumber(int64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace crl::ui
