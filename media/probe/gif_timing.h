#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "media/ffmpeg/media_input.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// A GIF's timing read from its block structure, without decoding any picture.
struct GifTiming {
  bool valid = false;  // the trailer was reached and at least one image found
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t frameCount = 0;
  std::int32_t loopCount = -1;         // as stored (0 repeats for ever); -1 without one
  std::vector<std::int32_t> delays;    // hundredths of a second, each at least 1

  // The sum of the delays, saturating at the largest 64-bit value.
  std::int64_t TotalDelay() const;
};

GifTiming ReadGifTiming(const std::filesystem::path& path);
GifTiming ReadGifTimingFromBytes(const SharedMediaBytes& bytes);

// A valid timing makes the item a still (one frame) or an animation timed by its delays.
void ApplyGifTiming(rhv::project::MediaItem& item, const GifTiming& timing);

}  // namespace rhv::media
