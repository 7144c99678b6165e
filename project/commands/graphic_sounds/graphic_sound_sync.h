#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/model/project.h"
#include "project/records/graphic_definition.h"

// The sound clips a graphic hosts on audio tracks: one per sound cue of its package that falls
// inside the graphic, linked to it, re-created whenever what decides the sounds changes.
namespace rhv::project::command_detail {

// The package whose text lines type themselves on, with a key sound per character.
inline constexpr std::string_view kWriterCardPreset = "writer-card";

// A typed line makes one key cue per character; a long text would otherwise put thousands of
// clips on the timeline. The cues are thinned evenly down to this many.
inline constexpr std::size_t kMaxTypingCues = 240;
// Key sounds overlap one another; at most this many audio tracks are added for one graphic's
// sounds, and a cue that finds no room then is left out.
inline constexpr std::size_t kMaxAddedSoundTracks = 4;

// The parameter of the definition with the id, or null.
const GraphicParameter* FindGraphicParameter(const GraphicDefinition& definition,
                                             std::string_view id);

// The built-in sound a cue plays: a cue tied to a parameter plays the instance's sound value of
// it, else the parameter's default sound; any other cue its own sound. Empty for none.
std::string GraphicCueSoundId(const GraphicDefinition& definition, const GraphicInstance& instance,
                              const GraphicSoundCue& cue);

// Whether a change of the parameter can change the graphic's sounds: a sound parameter, or
// what decides the typing of a typed text package.
bool IsSoundParameter(const GraphicDefinition& definition, const GraphicParameter& parameter);

// Whether a sound clip the graphic hosts lies on a locked audio track.
bool HostedSoundOnLockedTrack(const Sequence& sequence, std::uint64_t graphicClipId);

// Takes every sound clip the graphic hosts off every audio track, locked or not.
void RemoveHostedSounds(Sequence& sequence, std::uint64_t graphicClipId);

// The cues to place for a graphic: the package's own, or for a typed text package one key cue
// per character of each typed line, spread evenly over its typing time (at most
// kMaxTypingCues per line), ids "key-1", "key-2", ...
std::vector<GraphicSoundCue> GraphicSoundCues(const GraphicDefinition& definition,
                                              const GraphicInstance& instance);

// Re-creates the sound clips of the graphic clip, which the caller may change; sets its
// graphicAudioOnTrack to whether any was placed. Cues whose sound is unknown, or that fall
// outside the graphic's source or timeline range, are passed over; a typed package's keys
// sound at most once per frame. Nothing for a clip without a stored definition.
void SyncGraphicSounds(Project& project, Sequence& sequence, std::uint64_t graphicClipId);

}  // namespace rhv::project::command_detail
