#pragma once

#include <string>

#include "project/records/caption_style.h"
#include "project/titles/title_text.h"

namespace rhv::project {

struct CaptionRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The title text that draws one caption line in a frame of the given size: the style's look
// with the text, sized and placed for that frame. Font, colours, padding, background and
// animation pass through unchanged.
TitleText MakeCaptionTitleText(const CaptionStyle& style, std::u16string text, int frameWidth,
                               int frameHeight);

// The area inside the caption margins. A negative side margin means the vertical margin
// fraction applies across too.
CaptionRect CaptionSafeRect(int frameWidth, int frameHeight, double marginFraction,
                            double sideMarginFraction);

}  // namespace rhv::project
