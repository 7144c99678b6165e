#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/commands/clips/generated_clips.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Built-in sounds placed by hand: a sound effect dropped on the timeline and the sound a
// transition plays. Both may add the sound's media item, so they keep the whole project.
namespace rhv::project::commands {

// An audio clip of the built-in sound whose moment lines up with the time, on the first
// unlocked audio track free over it (a new one when none is). A sound that would start before
// 0 is cut there. Refused for a missing sequence, an unknown sound or a negative time.
// "Add Sound Effect".
std::unique_ptr<crl::Command<Project>> AddSoundEffect(std::uint64_t sequenceId, std::string soundId,
                                                      std::int64_t time, NewClipId newClipId);

// The built-in sound a picture transition plays, or none for an empty id. Refused on a locked
// track and for the audio crossfades. Setting the sound a transition has while its media item is
// gone or offline attaches the item again. "Set Transition Sound".
std::unique_ptr<crl::Command<Project>> SetTransitionSound(std::uint64_t sequenceId,
                                                          std::uint64_t trackId,
                                                          std::uint64_t transitionId,
                                                          std::string soundId);

}  // namespace rhv::project::commands
