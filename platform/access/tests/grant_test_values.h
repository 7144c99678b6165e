#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text/text_conversion.h"

namespace crl::platform {

// A path as the grants keep it: its UTF-16 text.
inline std::u16string Text(const std::filesystem::path& path) {
  return WidenText(path.native());
}

// The tag that heads a grants file under the framework's default identity, the only one the
// tests install.
inline constexpr std::string_view kTag = "CRLFOLDERGRANTS";

}  // namespace crl::platform
