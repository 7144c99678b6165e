#pragma once

#include <cstdint>
#include <string>

namespace rhv::project {

enum class MarkerKind : std::int32_t {
  Editorial = 0,
  Beat = 1,  // a beat guide
};

struct Marker {
  // 0 until the sequence reader gives an id-less marker a fresh one.
  std::uint64_t id = 0;
  std::int64_t time = 0;      // ticks into the sequence, never negative
  std::int64_t duration = 0;  // ticks; 0 for a point marker, never negative
  std::u16string name;
  std::u16string comment;
  std::int32_t color = 0;  // colour label number
  MarkerKind kind = MarkerKind::Editorial;
};

}  // namespace rhv::project
