#pragma once

#include "project/clips/clip.h"
#include "project/clips/clip_kind.h"

namespace rhv::project {

// Clips of these kinds show a media item or a sequence through their sourceId; deleting that
// source takes them with it.
inline bool ClipKindTakesSource(ClipKind kind) {
  return kind == ClipKind::Video || kind == ClipKind::Audio || kind == ClipKind::Nested;
}

}  // namespace rhv::project
