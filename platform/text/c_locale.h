#pragma once

#include <locale.h>

namespace crl::platform {

// The one "C" locale object of the process, for strtod_l / strtoll_l and friends: numbers in
// files and typed text always use '.', whatever locale the user runs. Null only when the C
// library cannot make a locale at all.
locale_t ClassicCLocale();

}  // namespace crl::platform
