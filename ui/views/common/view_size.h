#pragma once

#include <algorithm>

#include "ui/core/ui_records.h"

namespace crl::ui {

// A view's desired size kept within what its parent offers: each side limited to the maximum,
// then raised to the minimum (the minimum wins when the two cross).
inline Size FitToConstraints(Size desired, const SizeConstraints& c) {
  return {std::clamp(desired.width, c.minWidth, std::max(c.minWidth, c.maxWidth)),
          std::clamp(desired.height, c.minHeight, std::max(c.minHeight, c.maxHeight))};
}

}  // namespace crl::ui
