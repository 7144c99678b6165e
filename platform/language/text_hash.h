#pragma once

#include <cstdint>
#include <string_view>

namespace crl::platform {

// 64-bit FNV-1a over the UTF-16 units taken as little-endian byte pairs. The value is part
// of how stored keys are found, so it is the same on every machine and in every build.
uint64_t HashWideText(std::u16string_view text);

}  // namespace crl::platform
