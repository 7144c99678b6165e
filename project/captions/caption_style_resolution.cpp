#include "project/captions/caption_style_resolution.h"

#include "catalog/caption_styles/caption_style_presets.h"

namespace rhv::project {

const CaptionStyle& ResolveCaptionStyle(const Project& project, const Sequence& sequence) {
  const std::uint64_t styleId = sequence->captions.style;
  if (styleId != 0) {
    if (const CaptionStyle* style = project.FindCaptionStyle(styleId)) return *style;
  }
  return DefaultCaptionStyle();
}

CaptionStyle ApplyCueStyleOverride(const CaptionStyle& base,
                                   const TranscriptCueStyleOverride* override) {
  if (override == nullptr) return base;
  // Selectors 1..5 name the first five built-in looks.
  CaptionStyle style =
      override->preset >= 1 && override->preset <= 5
          ? MakeCaptionStylePreset(static_cast<CaptionStylePreset>(override->preset - 1))
          : base;
  if (override->hasBold) style.look.bold = override->bold;
  if (override->hasItalic) style.look.italic = override->italic;
  switch (override->align) {
    case 1:
      style.look.align = TextAlign::Left;
      break;
    case 2:
      style.look.align = TextAlign::Center;
      break;
    case 3:
      style.look.align = TextAlign::Right;
      break;
    default:
      break;
  }
  return style;
}

}  // namespace rhv::project
