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

}  // namespace rhv::project
