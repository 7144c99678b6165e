#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// A clip's sound, extracted to a file of its own for editing elsewhere, coming back.
struct AudioExtractApply {
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  Clip clip;                // the clip as it was when its sound was extracted
  MediaItem sourceItem;     // the item the clip played then
  MediaItem extractedItem;  // the extracted file, with where it came from
  std::int64_t newSourceIn = 0;
  std::int64_t newSourceOut = 0;
  bool audioEdit = false;
};

// Whether the sequence still holds the clip as a sound clip with the snapshot's source, range,
// stream and link (on an unlocked track when asked), and the project's item with the source
// item's id still describes the same file. The round trip takes a while; the user may have
// edited meanwhile, and a changed clip must not be retargeted.
bool ClipAudioSourceUnchanged(const Project& project, std::uint64_t sequenceId, const Clip& clip,
                              const MediaItem& sourceItem, bool unlockedRequired);

// Adds the extracted file and points the clip at it. Empty when the request does not hang
// together (ids, the extracted file's origin, the new range); refused when the clip or its file
// changed since, or the extracted path is already in the project.
std::unique_ptr<crl::Command<Project>> ApplyAudioExtract(AudioExtractApply request);

// Installs a document prepared from `base` (on a copy, or on a worker) as one undo step. Empty
// when the label is empty or the document fails the consistency check. Refused when applied to a
// project that is no longer `base`: the user edited while it was prepared, and installing it
// would silently undo those edits.
std::unique_ptr<crl::Command<Project>> MakeValidatedPreparedProjectEdit(std::u16string label,
                                                                        Project prepared,
                                                                        Project base);

}  // namespace rhv::project::commands
