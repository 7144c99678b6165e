#pragma once

namespace crl::ui::testing {

// A list's row and header heights in the default theme at scale 1.
inline constexpr float kRow = 28;
inline constexpr float kHeader = 26;

}  // namespace crl::ui::testing
