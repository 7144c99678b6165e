#pragma once

#include <string>
#include <string_view>

namespace crl::ui {

// Every UTF-16 unit lower-cased on its own, for searches that match parts of words.
std::u16string ToLowerCopy(std::u16string_view text);

// The magnifying glass of search boxes and of views that found nothing: a circle of radius 8 at
// (11, 11) and a handle from (21, 21), stroked in white on a 24 x 24 box and recoloured when drawn.
extern const char kSearchIconSvg[];

}  // namespace crl::ui
