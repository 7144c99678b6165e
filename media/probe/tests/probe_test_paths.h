#pragma once

#include <filesystem>
#include <string>

#include "platform/text/text_conversion.h"

namespace rhv::media {

// A path as the probe takes it: UTF-16 text.
inline std::u16string Wide(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

}  // namespace rhv::media
