#pragma once

#include <string>

namespace crl::platform {

// When the framework was compiled, as the report's Framework line shows it: the English month,
// the day, the year and the time, one blank apart ("Sep 6 2026 12:26:50").
std::u16string FrameworkBuildStamp();

}  // namespace crl::platform
