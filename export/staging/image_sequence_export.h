#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace rhv::exporting {

// How the frames of an image sequence are numbered: "shot_0100.png" starts at 100 with four
// digits; a name without a number gets "_" and six digits from 0.
struct ImageSequencePattern {
  std::filesystem::path firstFramePath;
  // The numbered-file pattern handed to FFmpeg: folder, prefix, "%0<digits>d", extension. A
  // '%' of the folder or prefix is written "%%", so that FFmpeg reads it as itself.
  std::filesystem::path encoderPattern;
  std::int32_t startNumber = 0;
  std::int32_t digitCount = 6;
};

ImageSequencePattern ParseImageSequencePattern(const std::filesystem::path& outputPath);

// Frame `index` of the pattern (start + index, zero-padded, never cut); empty for a negative
// index or an empty pattern.
std::filesystem::path ImageSequenceFramePath(const ImageSequencePattern& pattern,
                                             std::int64_t index);

// Writes the frames through the encoder pattern from the start number; false with its own
// message when it fails.
using ImageSequenceFrameWriter =
    std::function<bool(const std::filesystem::path& encoderPattern, std::int32_t startNumber)>;

// Exports `frameCount` numbered images to the destination of `outputPath`: the writer fills a
// fresh staging folder beside it, every frame is checked, then moved into place one by one,
// keeping the frames it replaces until all are in, so that a failure puts the destination back
// as it was. Higher-numbered frames of an earlier, longer render are reported in `notice` and
// left alone. Nothing of the staging folder remains afterwards, whatever happened.
bool ExportImageSequence(const std::filesystem::path& outputPath, std::int64_t frameCount,
                         const ImageSequenceFrameWriter& writer, std::string* error,
                         const std::function<bool()>& cancel, std::string* notice);

}  // namespace rhv::exporting
