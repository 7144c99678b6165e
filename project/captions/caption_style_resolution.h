#pragma once

#include "project/clips/transcript.h"
#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/sequences/sequence.h"

namespace rhv::project {

// The caption style a sequence's captions are drawn in: the project's style the sequence names,
// or the built-in default when it names none or a style that is gone.
const CaptionStyle& ResolveCaptionStyle(const Project& project, const Sequence& sequence);

// The style one cue is drawn in: the base, or the preset the override picks, with the
// override's bold, italic and alignment laid over it. No override gives a copy of the base.
CaptionStyle ApplyCueStyleOverride(const CaptionStyle& base,
                                   const TranscriptCueStyleOverride* override);

}  // namespace rhv::project
