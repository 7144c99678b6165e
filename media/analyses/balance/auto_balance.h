#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "media/analyses/grade/color_grade.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Colour cast and tonal spread of a picture, measured on its sRGB-encoded values: warm (red
// minus blue), green (green minus the mean of red and blue), and the luma levels at 2 %, 50 %
// and 98 % of the pixels, each a multiple of 1/255.
struct BalanceStats {
  float warm = 0.0F;
  float green = 0.0F;
  float low = 0.0F;
  float median = 0.0F;
  float high = 0.0F;
};

struct AutoBalanceTargets {
  float median = 0.45F;
  float spread = 0.8F;
  float contrastLow = -20.0F;
  float contrastHigh = 60.0F;
  float exposureBound = 3.0F;
};

// The solver's proposal: absolute Exposure, Temperature, Tint and Contrast values, how many
// grade evaluations it took, and the statistics with the default grade and with the proposal.
struct AutoBalanceSolution {
  float temperature = 0.0F;
  float tint = 0.0F;
  float exposure = 0.0F;
  float contrast = 0.0F;
  std::int32_t evaluations = 0;
  float warmBefore = 0.0F;
  float greenBefore = 0.0F;
  float medianBefore = 0.0F;
  float spreadBefore = 0.0F;
  float warmAfter = 0.0F;
  float greenAfter = 0.0F;
  float medianAfter = 0.0F;
  float spreadAfter = 0.0F;
  bool ok = false;
  const char* reason = nullptr;  // the refusal, when the solver gave one
};

struct AutoBalanceAnalysis : AutoBalanceSolution {
  std::string message;      // failure or cancel text for the user; empty on success
  std::uint32_t width = 0;  // the analysed (downsampled) picture; 0 when none was analysed
  std::uint32_t height = 0;
  bool canceled = false;
};

inline constexpr const char* kAutoBalanceCanceled = "Auto Balance was canceled.";

// Decodes the frame at the source time, measures it and solves the four values.
AutoBalanceAnalysis AnalyzeAutoBalance(const project::MediaItem& media, std::int64_t sourceTime,
                                       const std::atomic<bool>& cancel);

// The frame at the source time as a small linear picture at most 256 pixels wide; empty on
// failure, with the reason in `message` when one is given.
gfx::RgbFloatImage DecodeBalanceFrame(const project::MediaItem& media, std::int64_t sourceTime,
                                      const std::atomic<bool>& cancel,
                                      std::string* message = nullptr);

// The file name of the path that would be decoded, else the item's name, else "the media file".
std::string MediaDisplayName(const project::MediaItem& media);

// Block means of BGRA bytes decoded to linear light, shrunk by a whole factor so that the width
// is at most `maxSide`. Reads only inside `pixels`: a buffer shorter than height × stride gives
// an empty picture, and a frame less tall than the factor averages the rows it has.
gfx::RgbFloatImage DownsampleToLinear(std::span<const std::uint8_t> pixels, std::int32_t width,
                                      std::int32_t height, std::int32_t stride,
                                      std::int32_t maxSide);

BalanceStats MeasureBalanceStats(const gfx::RgbFloatImage& image);

AutoBalanceSolution SolveAutoBalance(const gfx::RgbFloatImage& image,
                                     const AutoBalanceTargets& targets);

}  // namespace rhv::media
