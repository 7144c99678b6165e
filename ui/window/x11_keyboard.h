#pragma once

#include <cstdint>

#include "ui/core/ui_records.h"

namespace crl::ui {

// Our modifiers after a key or pointer event of the server: its state is the one before the
// event, so a pressed modifier key (`key`, our key code; 0 for pointer events) already counts
// and a released one no longer does.
KeyMod ModifiersAfter(uint16_t state, int32_t key, bool down);

}  // namespace crl::ui
