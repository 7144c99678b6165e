#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace rhv::engine::testing {

inline constexpr std::int64_t kSecond = crl::kTicksPerSecond;
inline constexpr std::int64_t kFrame30 = kSecond / 30;

}  // namespace rhv::engine::testing
