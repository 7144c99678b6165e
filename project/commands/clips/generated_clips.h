#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/colors/color.h"
#include "project/commands/clips/clip_placement.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Clips without source media placed on a video track: a solid blank, a generated backdrop, a
// particle system and an adjustment clip. Each lasts 5 seconds when no duration is given and
// starts on a frame of the sequence, never before 0. The id holder, when given, receives the new
// clip's id once the clip is placed, and stays untouched otherwise.
namespace rhv::project::commands {

using NewClipId = std::shared_ptr<std::uint64_t>;

// The video track a generated clip goes to: a new one at the position, or the track with the id
// (the active video track for 0) when it is an unlocked video track; null otherwise.
Track* ResolveVideoTrack(Project& project, Sequence& sequence, std::uint64_t trackId,
                         bool onNewTrack, std::int32_t position);

// The video track on which a clip of the range lies above the picture already there: the
// active video track, else the first unlocked one, among those above the last track the range
// meets (above the first track when nothing meets and it holds more than titles); a new track
// when none is left.
Track* FindTrackAbove(Project& project, Sequence& sequence, std::int64_t start,
                      std::int64_t length);

// A blank of the colour on the track (the active video track for 0), or with `findFreeTrack` on
// the track FindTrackAbove gives. Named "Blank" unless a name is given. "Add Blank Clip".
std::unique_ptr<crl::Command<Project>> AddBlank(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                crl::Color color, std::u16string name,
                                                EditMode mode, NewClipId newClipId,
                                                bool findFreeTrack);

// A backdrop of the type with its default parameters. No command for a type that is no
// backdrop. "Add " (or "Add Track and ") and the type's name.
std::unique_ptr<crl::Command<Project>> AddBackdropClip(std::uint64_t sequenceId,
                                                       std::uint64_t trackId, std::int64_t start,
                                                       std::int64_t duration, EffectType type,
                                                       std::u16string name, EditMode mode,
                                                       NewClipId newClipId, bool onNewTrack,
                                                       std::int32_t newTrackPosition);

// A particle system with the preset's parameters. Without a track and a new track it goes where
// FindTrackAbove says, never pushing anything. "Add " (or "Add Track and ") and the preset's
// name, "Particle" for a number beyond the presets.
std::unique_ptr<crl::Command<Project>> AddParticleClip(std::uint64_t sequenceId,
                                                       std::uint64_t trackId, std::int64_t start,
                                                       std::int64_t duration, int preset,
                                                       std::u16string name, EditMode mode,
                                                       NewClipId newClipId, bool onNewTrack,
                                                       std::int32_t newTrackPosition);

// An adjustment clip on the track (the active video track for 0). "Add Adjustment Clip".
std::unique_ptr<crl::Command<Project>> AddAdjustment(std::uint64_t sequenceId,
                                                     std::uint64_t trackId, std::int64_t start,
                                                     std::int64_t duration, EditMode mode);

}  // namespace rhv::project::commands
