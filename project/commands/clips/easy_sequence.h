#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// What the Easy Sequence storyboard adds once its imports finish: picture media between two
// cards, or music after the music already there. The project may have changed while the import
// ran, so both check the storyboard again and say in words why they cannot add.
namespace rhv::project::commands {

// Inserts the media at the gap between the cards (0: no card on that side), their sound on the
// audio track that holds only linked sound, or a new one. Media that is all sound becomes Add
// Music. Null, with `error` set, when the storyboard or the gap is gone or the media does not
// fit the picture story; `error` is left alone otherwise. "Add to Easy Sequence".
std::unique_ptr<crl::Command<Project>> AddToEasySequence(
    const Project& project, std::uint64_t sequenceId, std::uint64_t cardBefore,
    std::uint64_t cardAfter, const std::vector<std::uint64_t>& mediaIds, std::u16string& error);

// Places the media's sound one piece after another from the end of the first unlocked audio
// track holding only unlinked clips, or on a new audio track. Null, with `error` set, when the
// storyboard is gone or a media item has no sound. "Add Music".
std::unique_ptr<crl::Command<Project>> AddMusicToEasySequence(
    const Project& project, std::uint64_t sequenceId, const std::vector<std::uint64_t>& mediaIds,
    std::u16string& error);

}  // namespace rhv::project::commands
