#pragma once

#include <filesystem>
#include <string_view>

#include "platform/text/text_conversion.h"

namespace rhv::project {

// A stored path (UTF-16 text) as the file system takes it.
inline std::filesystem::path PathOf(std::u16string_view path) {
  return std::filesystem::path(crl::platform::NarrowText(path));
}

}  // namespace rhv::project
