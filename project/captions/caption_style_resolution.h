#pragma once

#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/sequences/sequence.h"

namespace rhv::project {

// The caption style a sequence's captions are drawn in: the project's style the sequence names,
// or the built-in default when it names none or a style that is gone.
const CaptionStyle& ResolveCaptionStyle(const Project& project, const Sequence& sequence);

}  // namespace rhv::project
