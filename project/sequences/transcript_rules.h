#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace rhv::project {

// How captions are cut into readable lines. The defaults are the usual broadcast reading rules.
struct TranscriptRules {
  std::int32_t charsPerLine = 42;
  std::int32_t maxLines = 2;
  std::int64_t minDuration = crl::kTicksPerSecond;      // 1 s
  std::int64_t maxDuration = 7 * crl::kTicksPerSecond;  // 7 s
  std::int64_t minGap = crl::kTicksPerSecond / 10;      // 0.1 s
  double charsPerSecond = 20.0;

  friend bool operator==(const TranscriptRules&, const TranscriptRules&) = default;
};

}  // namespace rhv::project
