#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rhv::media {

// One run of a clip's scene colour strip.
struct SceneColorSegment {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::int64_t duration = 0;  // ticks
};

// How often a frame is looked at: one frame at the rate, but no more than four a second.
std::int64_t SceneColorStep(std::int64_t rateNum, std::int64_t rateDen);

// The average colour of a BGRA picture on a grid of at most 16 × 16 samples, leaving out
// near-black samples unless almost everything is near black. Writes 0 to all outputs first;
// writes nothing more when any input is missing.
void AverageFrameColor(const std::uint8_t* pixels, int width, int height, std::int64_t rowPitch,
                       std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);

// The strip's colour at a time (red, green, blue, alpha in 0..1); black for an empty strip.
std::array<float, 4> SceneColorAt(const std::vector<SceneColorSegment>& track, std::int64_t time);

// Appends a sampled colour, quantised, merging it into the last segment when close to it.
void AppendSceneColor(std::vector<SceneColorSegment>& track, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue, std::int64_t duration);

}  // namespace rhv::media
