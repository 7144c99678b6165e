#pragma once

#include <cstdint>

// Key codes of key events: the Windows virtual-key numbers, which settings files store and the
// test protocol sends. Letters and digits are their upper-case ASCII codes.
namespace crl::ui::vk {

inline constexpr int32_t kBackspace = 0x08;
inline constexpr int32_t kTab = 0x09;
inline constexpr int32_t kReturn = 0x0D;
inline constexpr int32_t kShift = 0x10;
inline constexpr int32_t kControl = 0x11;
inline constexpr int32_t kMenu = 0x12;  // Alt
inline constexpr int32_t kEscape = 0x1B;
inline constexpr int32_t kSpace = 0x20;
inline constexpr int32_t kPageUp = 0x21;
inline constexpr int32_t kPageDown = 0x22;
inline constexpr int32_t kEnd = 0x23;
inline constexpr int32_t kHome = 0x24;
inline constexpr int32_t kLeft = 0x25;
inline constexpr int32_t kUp = 0x26;
inline constexpr int32_t kRight = 0x27;
inline constexpr int32_t kDown = 0x28;
inline constexpr int32_t kInsert = 0x2D;
inline constexpr int32_t kDelete = 0x2E;
inline constexpr int32_t kF2 = 0x71;
inline constexpr int32_t kF4 = 0x73;
inline constexpr int32_t kF10 = 0x79;
inline constexpr int32_t kApps = 0x5D;

}  // namespace crl::ui::vk
