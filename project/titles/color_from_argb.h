#pragma once

#include <cstdint>

#include "platform/colors/color.h"

namespace rhv::project {

// A colour from 0xAARRGGBB, each byte over 255. A top byte of 0 means opaque, so plain
// 0xRRGGBB values need no alpha written out.
crl::Color ColorFromArgb(uint32_t argb);

}  // namespace rhv::project
