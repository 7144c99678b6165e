#include "project/captions/caption_clip.h"

#include <utility>

#include "catalog/caption_styles/caption_layout.h"

namespace rhv::project {

TitleText MakeCaptionTitle(const CaptionStyle& style, std::u16string text, int frameWidth,
                           int frameHeight) {
  TitleText title = MakeCaptionTitleText(style, std::move(text), frameWidth, frameHeight);
  title.wordWrap = style.look.wordWrap;
  return title;
}

bool CanHostCaptionEffect(const Clip& clip) {
  switch (clip.kind) {
    case ClipKind::Audio:
    case ClipKind::Adjustment:
    case ClipKind::Transcript:
    case ClipKind::Caption:
      return false;
    default:
      return true;
  }
}

}  // namespace rhv::project
