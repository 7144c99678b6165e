#pragma once

#include <string>

namespace crl::platform {

// A report's fixed number forms ("0x%016llX", "%2zu", "%lld:%02lld:%02lld"): printf of ASCII,
// widened. Integers only, so no locale can change the text. At most 255 units.
std::u16string FormatReportText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The running program's file (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

}  // namespace crl::platform
