#pragma once

#include <cstdint>
#include <vector>

namespace rhv::media {

// The Cutout effect's settings at one time, already brought into range by whoever reads them
// from the effect.
struct CutoutParams {
  float threshold = 0.42f;  // score at which a pixel counts as subject
  float feather = 0.08f;    // width of the soft edge around the threshold
  float choke = 0.0f;       // growth (positive) or shrink (negative) of the subject, -1..1
  bool invert = false;
  float mix = 1.0f;       // 0 the unprocessed picture, 1 the result
  std::int32_t view = 0;  // 0 the result, 1 the matte over a checkerboard, 2 the matte's edges
  std::int32_t fill = 0;  // non-zero: the background takes the fill colour
  float fillRed = 0.0f;
  float fillGreen = 0.0f;
  float fillBlue = 0.0f;
};

struct BackgroundColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

// Never 0; any change of a setting changes it.
std::uint64_t HashCutoutParams(const CutoutParams& params);

// The median colour of the picture's border band (RGBA bytes, rows of width × 4).
BackgroundColor EstimateBackgroundColor(const std::uint8_t* rgba, std::int32_t width,
                                        std::int32_t height);

// The subject matte of an RGBA picture (255 subject, 0 background), one byte per pixel: colour
// distance from the border's colour plus a small bias towards the centre, grown or shrunk by the
// choke, then thresholded with a feathered edge. Leaves `matte` untouched when a buffer is too
// small or a size is not positive.
void BuildCutoutMatte(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                      std::int32_t height, std::vector<std::uint8_t>& matte,
                      const CutoutParams& params);

// Square-window maximum and minimum of a float plane, in place, in time linear in its size.
void MaxFilter2D(std::vector<float>& plane, std::int32_t width, std::int32_t height,
                 std::int32_t radius);
void MinFilter2D(std::vector<float>& plane, std::int32_t width, std::int32_t height,
                 std::int32_t radius);

// The matte at normalised coordinates (each clamped to 0..1), bilinearly interpolated.
std::uint8_t SampleMatte(const std::uint8_t* matte, std::int32_t width, std::int32_t height,
                         float u, float v);

// Compositing a matte into a decoded picture.

// A BGRA picture as packed RGBA (stride width × 4).
void BgraToRgba(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::vector<std::uint8_t>& rgba);
// Sizes `matte` to width × height zeroed bytes and computes the picture's matte into it.
void ComputeCutoutMatte(const std::vector<std::uint8_t>& rgba, std::int32_t width,
                        std::int32_t height, const CutoutParams& params,
                        std::vector<std::uint8_t>* matte);
// Applies the matte to BGRA pixels in place in the settings' view, blended by the mix.
void CompositeCutout(std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                     std::int32_t stride, const std::vector<std::uint8_t>& matte,
                     std::int32_t matteWidth, std::int32_t matteHeight, const CutoutParams& params);

}  // namespace rhv::media
