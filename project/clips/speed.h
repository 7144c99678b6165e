#pragma once

#include "platform/time/rational.h"

namespace rhv::project {

// The source advances rate ticks per timeline tick. Direction is reverse, never the sign of
// the rate.
struct Speed {
  crl::Rational rate{1, 1};
  bool reverse = false;
  bool preservePitch = true;

  friend bool operator==(const Speed&, const Speed&) = default;
};

}  // namespace rhv::project
