#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::media {

// A still's file name read as a frame of a numbered sequence ("shot_0012.png").
struct SequenceFrameName {
  std::u16string prefix;     // the stem before its trailing digits, case kept
  std::u16string extension;  // lower case
  std::int64_t frameNumber = 0;
  std::uint32_t digitCount = 0;  // leading zeros included: the sequence's padding
  bool valid = false;
};

// Status codes of a detection; the application reports them by these numbers.
enum class ImageSequenceStatus : std::int32_t {
  Found = 0,
  NotNumbered = 1,
  InvalidFrameRate = 2,
  SelectedFrameMissing = 3,
  FolderUnreadable = 4,
  DuplicateFrameNumber = 5,
  TooFewFrames = 6,
  NumberingGap = 7,
  Canceled = 8,
};

struct ImageSequenceFrames {
  std::vector<std::u16string> frames;  // ascending frame number
  std::int64_t rateNum = 0;
  std::int64_t rateDen = 1;
};

struct ImageSequenceDetection {
  std::optional<ImageSequenceFrames> sequence;  // only on success
  ImageSequenceStatus status = ImageSequenceStatus::NotNumbered;
  std::int64_t frameNumber = 0;  // the frame a status names, else 0
};

using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

SequenceFrameName ParseSequenceFrameName(std::u16string_view path);

// Every frame of the chosen still's sequence in its folder, checked for gaps and duplicates.
// The cancel flag (may be empty) is read before each folder entry and released before returning.
ImageSequenceDetection DetectImageSequence(std::u16string_view chosenPath, std::int64_t rateNum,
                                           std::int64_t rateDen, CancelFlag cancel);

// "frame_[0001-0240].png" for a sequence, the file name for one path, empty for none.
std::u16string ImageSequenceDisplayName(const std::vector<std::u16string>& frames);

std::u16string FormatFrameNumber(std::int64_t number, std::uint32_t width);

bool IsUsableImageSequence(const std::vector<std::u16string>& frames, std::int64_t rateNum,
                           std::int64_t rateDen);

}  // namespace rhv::media
