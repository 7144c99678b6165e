#pragma once

#include <string>

#include "project/clips/clip.h"
#include "project/records/caption_style.h"
#include "project/titles/title_text.h"

namespace rhv::project {

// The title text one caption becomes in a frame of the given size. Unlike the plain caption
// layout, it keeps the look's own word wrap setting.
TitleText MakeCaptionTitle(const CaptionStyle& style, std::u16string text, int frameWidth,
                           int frameHeight);

// Whether the captions effect may sit on the clip: every kind that shows a picture of its own,
// so not audio, adjustment, transcript or caption clips.
bool CanHostCaptionEffect(const Clip& clip);

}  // namespace rhv::project
