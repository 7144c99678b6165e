#pragma once

#include <cstdint>

#include "project/sequences/sequence.h"

// How a sequence's clips follow a new frame size or frame rate, inside the settings edit that
// changes them. Both work on the one sequence; the edit's snapshot undoes them.
namespace rhv::project::commands {

// Scales positions, motion paths and title geometry of the picture tracks' clips from the size
// the sequence holds now to the new one. Call it before the new size is written. A video or
// nested clip that the user moved keeps its anchor, which is in source pixels.
void RescaleForFrameSize(Sequence& sequence, std::int32_t newWidth, std::int32_t newHeight);

// Moves clip starts onto the frame grid of the rate the sequence now holds, recomputes their
// lengths, keeps linked sound with its picture, and moves markers with the clips they marked.
// Call it after the new rate is written. Answers how many clips changed start or length.
std::int64_t ConformToFrameRate(Sequence& sequence);

}  // namespace rhv::project::commands
