#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "project/model/project.h"

namespace rhv::app {

// The host's audio editor: its checks answer why a clip's or media item's audio cannot be edited
// (empty when it can), its openers start an edit. Any may be empty.
struct AudioEditServices {
  std::function<std::u16string(const project::Project&, const project::Sequence&,
                               const project::Clip*, bool projectHasPath)>
      checkClip;
  std::function<std::u16string(const project::Project&, const project::MediaItem*,
                               bool projectHasPath)>
      checkMedia;
  std::function<bool(std::uint64_t clipId, bool followLink)> openClip;
  std::function<bool(std::uint64_t mediaId)> openMedia;
};

// The audio clip linked with the clip (same link group), or 0.
std::uint64_t LinkedAudioClipOf(const project::Sequence& sequence, std::uint64_t clipId);

}  // namespace rhv::app
