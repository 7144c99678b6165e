#pragma once

#include <string>

#include "platform/colors/color.h"

namespace crl {

// The ten colours users give to clips and media: 0 None, 1 Red, 2 Orange, 3 Yellow, 4 Green,
// 5 Teal, 6 Blue, 7 Purple, 8 Magenta, 9 Gray. Outside 0..9 the colour is all zero.
Color LabelColorValue(int index);

// The label's name in the interface language; outside 0..9 the name of index 0 ("None").
std::u16string LabelColorName(int index);

}  // namespace crl
