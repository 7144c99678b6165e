#pragma once

#include <cstdint>

namespace crl::ui {

// The virtual key codes the editing tests press, as the window layer hands them to controls.
inline constexpr std::int32_t kBack = 8, kTab = 9, kEnter = 13, kEscape = 27, kEnd = 35,
                              kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
                              kDelete = 46;

}  // namespace crl::ui
