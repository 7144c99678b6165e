#pragma once

#include <cstdint>

#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::engine {

// Which tracks exist and whether each is heard.
uint64_t TrackAudioSignature(const project::Sequence& sequence);
// What the heard clips sound like through their audio effects, the sound cues of video
// transitions and the same of nested sequences. Gain, pan, fades and timing are left out: while
// dragged they reach playback through the live override table. Stable within one run.
uint64_t SequenceAudioSignature(const project::Project& project, const project::Sequence& sequence);

}  // namespace rhv::engine
