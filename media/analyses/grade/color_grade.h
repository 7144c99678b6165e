#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace rhv::gfx {

// A linear-light picture: width × height × 3 floats, red, green, blue per pixel, row 0 at the
// top. Usable only when both sides are non-zero and the values cover them.
struct RgbFloatImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> pixels;

  bool Usable() const {
    return width != 0 && height != 0 &&
           pixels.size() / 3 / width >= height;  // divided, so huge sides cannot wrap
  }
};

struct GradeRgb {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
};

// The Look effect's grade: slot i holds the value of the parameter row whose slot is i. Slots 88
// (a per-frame value in [0, 1)) and 89 (frame time in ms modulo 4096) come from the renderer.
inline constexpr std::size_t kColorGradeSlots = 128;
using ColorGradeParameters = std::array<float, kColorGradeSlots>;

// Seven levels: the image halved, then each level halved again. Empty when the grade reads no
// neighbouring pixels.
using GradePyramid = std::vector<RgbFloatImage>;

// Every slot 0, then each parameter row's default in its slot.
ColorGradeParameters DefaultColorGradeParameters();

// Whether the grade reads neighbouring pixels (a blur-based stage is active); the loose form
// takes Lens, Diffusion, Clarity, Soften, Halation, Halation Amount, Bloom, Streaks, Streak
// Amount, Focus and Focus Amount in that order.
bool ColorGradeNeedsNeighbourhood(const ColorGradeParameters& params);
bool ColorGradeNeedsNeighbourhood(float lens, float diffusion, float clarity, float soften,
                                  float halation, float halationAmount, float bloom, float streaks,
                                  float streakAmount, float focus, float focusAmount);

// Evaluates the grade on the picture in place; an unusable picture is left untouched.
void ApplyColorGradeCpu(RgbFloatImage& image, const ColorGradeParameters& params);
// The per-pixel pass over a pyramid already built (or none: every blur stage is skipped).
void GradePixels(RgbFloatImage& image, const ColorGradeParameters& params,
                 const GradePyramid& pyramid);

GradePyramid BuildGradePyramid(const RgbFloatImage& image);
RgbFloatImage HalveRgbImage(const RgbFloatImage& image);
// Bilinear sample at (u, v) in 0..1 (clamped: outside, the edge pixels repeat); black for an
// unusable image.
GradeRgb SampleBilinear(const RgbFloatImage& image, float u, float v);
// A blend of pyramid levels 0 to 2 chosen by a size of 0..100.
GradeRgb SamplePyramidBlend(const GradePyramid& pyramid, float size, float u, float v);

GradeRgb HsvToRgb(float h, float s, float v);
GradeRgb HueColor(float degrees);
// Hue, saturation and value (all 0..1) of an already clamped colour, in r, g, b.
GradeRgb RgbToHsv(const GradeRgb& c);
// The W3C soft-light blend of one channel.
float SoftLightBlend(float base, float blend);
float SkinToneWeight(const GradeRgb& c);

// ARRI LogC3 at exposure index 800, and its inverse.
float LogC3Encode(float x);
float LogC3Decode(float v);

// Print-film emulation with print contrast, colour density and print tone in −1..1.
GradeRgb PrintEmulation(const GradeRgb& c, float printContrast, float colorDensity,
                        float printTone);

// The texture patterns: an integer hash to [0, 1) and the noises built on it.
float GradeHash(std::uint32_t n);
float SeededValueNoise(float x, float y, std::uint32_t seed, std::uint32_t salt);
float HashNoise3(float x, float y, float z);
float LatticeNoise(float x, float y, float z);
GradeRgb FilmGrainNoise(float u, float v, float width, float height, float size, float seed,
                        float chroma);

}  // namespace rhv::gfx
