#pragma once

#include <cstdint>

#include "export/captions/subrip_time.h"

namespace rhv::exporting {

// A millisecond of ticks: the unit SubRip times count in.
inline constexpr std::int64_t kMs = kTicksPerMillisecond;

}  // namespace rhv::exporting
