#include "project/sequences/sequence_settings.h"

#include "platform/time/tick_math.h"

namespace rhv::project {

bool IsAcceptedFrameRate(crl::Rational rate) {
  // The frame length comes from the exact 128-bit product, so a huge denominator saturates
  // rather than wraps to a negative length.
  return rate.num >= 1 && rate.den >= 1 && crl::FrameDuration(rate) >= 1;
}

}  // namespace rhv::project
