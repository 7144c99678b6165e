#pragma once

#include <cstdint>
#include <string_view>

#include "project/titles/title_animation.h"

namespace rhv::project {

// A transform of a title's whole box. offsetX is a fraction of the frame width, offsetY of
// the frame height; scale multiplies scaleX and scaleY; scaling and rotation (degrees) are
// about the centre of the box. Neutral is the default value.
struct TitleBoxTransform {
  double offsetX = 0;
  double offsetY = 0;
  double scale = 1;
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
  double opacity = 1;

  friend bool operator==(const TitleBoxTransform&, const TitleBoxTransform&) = default;
};

// The box transform of Pop, Bounce and SlideUp at clip-local time t of a clip clipLength
// ticks long, neutral from the end of the span on; Marquee travels smoothly, without steps.
// Neutral for every other preset and for a disabled animation.
TitleBoxTransform EvaluateBoxAnimation(const TitleAnimation& animation, int64_t t,
                                       int64_t clipLength);

// The marquee's travel at t: passes of one frame width (or height) toward the direction's
// edge, each followed by the pause, with the marquee's rotation. The extents are the output
// frame's size in pixels and advance the width of one character (one line for vertical
// travel) in the same pixels; with them the travel steps by a pixel, a character or an average
// word of the text as the cadence asks. Neutral unless the animation is an enabled Marquee.
TitleBoxTransform EvaluateMarquee(std::u16string_view text, const TitleAnimation& animation,
                                  int64_t t, int64_t clipLength, int32_t horizontalExtent,
                                  int32_t verticalExtent, double advance);

}  // namespace rhv::project
