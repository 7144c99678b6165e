#pragma once

#include <string_view>

namespace rhv::media {

// Whether CSS text declares an animation: a keyframes at-rule, or an animation property
// ("animation", "-webkit-animation" and their "-…" longhands) before a ":". Strings and comments
// are skipped; one left open ends the scan.
bool ContainsCssAnimation(std::string_view css);

}  // namespace rhv::media
