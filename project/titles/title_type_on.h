#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "project/titles/title_animation.h"

namespace rhv::project {

// The part of the text that an enabled Type On shows at clip-local time t of a clip
// clipLength ticks long: nothing until the span begins, then whole units of the animation's
// unit (a word with its trailing spaces and line feed), the k-th as soon as k − 1 units' share
// of the span has passed, and the whole text from the end of the span on. Any other animation
// shows the whole text.
std::u16string TypeOnVisibleText(std::u16string_view text, const TitleAnimation& animation,
                                 int64_t t, int64_t clipLength);

}  // namespace rhv::project
