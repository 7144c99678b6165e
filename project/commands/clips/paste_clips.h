#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/commands/clips/clip_placement.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// One copied clip with the kind and place of the track it came from.
struct ClipboardEntry {
  Clip clip;
  TrackKind trackKind = TrackKind::Video;
  std::int32_t trackIndex = 0;  // within the tracks of its kind
  std::uint64_t sourceTrackId = 0;
};

// Clips as the editor copied them.
struct ClipboardContents {
  std::vector<ClipboardEntry> clips;  // in copy order
  // The tick of the copied material that lands on the paste time.
  std::int64_t origin = 0;
  // The sequence they were copied from; 0 when not recorded.
  std::uint64_t sourceSequenceId = 0;
};

// What a paste hands back: the new clips' ids in clipboard order once it succeeded, and the
// sentence for a missing destination track.
struct PasteClipsResult {
  std::vector<std::uint64_t> clipIds;
  std::u16string message;
};

// Pastes copies of the clips at the time (moved down to its frame): their offsets from the
// origin and their track rows are kept, anchored at the active track of each kind, with tracks
// appended where the rows need more. Every clip, effect, group and link group gets a fresh id,
// shared ids staying shared. Captions effects follow a transcript track pasted with them, or
// keep reading the sequence they came from. Insert mode opens room on the destination and
// sync-locked tracks first. No command for an empty clipboard. "Paste" or "Paste Insert".
std::unique_ptr<crl::Command<Project>> PasteClips(std::uint64_t sequenceId,
                                                  ClipboardContents contents, std::int64_t time,
                                                  EditMode mode,
                                                  std::shared_ptr<PasteClipsResult> result);

}  // namespace rhv::project::commands
