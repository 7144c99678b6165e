#pragma once

#include <cstdint>

#include "project/records/mask.h"

namespace rhv::project::testing {

// A mask point that only its id tells apart from others.
inline MaskPoint MaskPointWithId(std::uint64_t id) {
  MaskPoint point;
  point.id = id;
  return point;
}

}  // namespace rhv::project::testing
