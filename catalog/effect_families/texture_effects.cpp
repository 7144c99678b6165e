#include "catalog/effect_families/texture_effects.h"

#include <array>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/effect_types.h"

namespace rhv::project {
namespace {


// A texture's plain entries are finer-stepped than the other families' (0.3, not 0.4).
constexpr EffectParamSpec Pct(std::u16string_view name, double defaultValue,
                              std::uint64_t mask = 0) {
  return NumberSpec(name, defaultValue, 0, 100, 0.3, kPct, {}, mask);
}
constexpr EffectParamSpec Seed(std::uint64_t mask = 0) {
  return NumberSpec(u"Seed", 0, 0, 999, 1, 0, {}, mask);
}
constexpr EffectParamSpec Degrees(std::u16string_view name, double defaultValue) {
  return NumberSpec(name, defaultValue, 0, 360, 0.5, kAngle);
}
constexpr EffectParamSpec DriftSpeed(double defaultValue) {
  return NumberSpec(u"Drift Speed", defaultValue, -200, 200, 0.4, kPct);
}
constexpr EffectParamSpec TextureScale(double defaultValue) {
  return NumberSpec(u"Scale", defaultValue, 25, 400, 0.4, kPct);
}

constexpr std::array<std::u16string_view, 4> kDitherPatterns{u"Ordered 2x2", u"Ordered 4x4",
                                                             u"Ordered 8x8", u"Noise"};
constexpr std::array<std::u16string_view, 4> kHalftoneShapes{u"Circle", u"Oval", u"Square",
                                                             u"Line"};
constexpr std::array<std::u16string_view, 2> kSizeSources{u"Luminance", u"Constant"};
constexpr std::array<std::u16string_view, 3> kBokehShapes{u"Circle", u"Polygon", u"Heart"};
constexpr std::array<std::u16string_view, 4> kLeakShapes{u"Band", u"Edge", u"Glow", u"Rays"};
constexpr std::array<std::u16string_view, 3> kPaperStyles{u"Fine Paper", u"Rough Paper",
                                                          u"Creased Paper"};
constexpr std::array<std::u16string_view, 3> kShadowPatterns{u"Window", u"Slats", u"Foliage"};

constexpr EffectParamSpec kFilmGrain[] = {
    Pct(u"Amount", 35),           Pct(u"Size", 50),
    Pct(u"Chroma", 20),           Pct(u"Shadows", 60),
    Pct(u"Midtones", 100),        Pct(u"Highlights", 40),
    ToggleSpec(u"Animate", true), Seed(),
};
constexpr EffectParamSpec kDither[] = {
    ChoiceSpec(u"Pattern", kDitherPatterns, 2),
    NumberSpec(u"Levels", 8, 2, 64, 0.2),
    Pct(u"Amount", 50),
    ToggleSpec(u"Animate", false),
};
constexpr EffectParamSpec kHalftone[] = {
    ChoiceSpec(u"Shape", kHalftoneShapes, 0),
    NumberSpec(u"Cell Size", 8, 2, 200, 0.2, 0, u"px"),
    Degrees(u"Angle", 45),
    NumberSpec(u"Aspect", 100, 10, 400, 0.4, kPct),
    ChoiceSpec(u"Size Source", kSizeSources, 0),
    Pct(u"Sharpness", 60),
};
// "Sides" counts only for the polygon.
constexpr EffectParamSpec kBokeh[] = {
    Pct(u"Density", 30),
    NumberSpec(u"Size", 40, 1, 100, 0.3, kPct),
    Pct(u"Size Variation", 50),
    Pct(u"Softness", 45),
    NumberSpec(u"Aspect", 100, 10, 400, 0.4, kPct),
    Degrees(u"Rotation", 0),
    DriftSpeed(20),
    Degrees(u"Drift Direction", 90),
    Seed(),
    ChoiceSpec(u"Shape", kBokehShapes, 0, kParamGating),
    NumberSpec(u"Sides", 6, 3, 12, 0.05, 0, {}, 0b010),
};
constexpr EffectParamSpec kDustAndScratches[] = {
    Pct(u"Specks", 40),    Pct(u"Scratches", 20), Pct(u"Length", 50),
    Pct(u"Thickness", 30), Pct(u"Flicker", 60),   Seed(),
};
// Band places a strip ("Position", "Width"), Edge only sizes it; Glow and Rays spread from an
// origin, and only Rays has rays to count. The band is the one shape that needs no random seed.
constexpr EffectParamSpec kLightLeak[] = {
    ChoiceSpec(u"Shape", kLeakShapes, 0, kParamGating),
    Degrees(u"Angle", 20),
    Pct(u"Position", 15, 0b0001),
    Pct(u"Width", 35, 0b0011),
    Pct(u"Softness", 70),
    Pct(u"Bloom", 40),
    DriftSpeed(10),
    NumberSpec(u"Origin X", 85, -50, 150, 0.3, kPct, {}, 0b1100),
    NumberSpec(u"Origin Y", 15, -50, 150, 0.3, kPct, {}, 0b1100),
    Pct(u"Spread", 50, 0b1100),
    Pct(u"Length", 60, 0b1100),
    Pct(u"Ray Density", 40, 0b1000),
    Seed(0b1110),
    Pct(u"Motion Amount", 0),
    NumberSpec(u"Motion Period", 16, 2, 120, 0.1),
    NumberSpec(u"Motion Phase", 0, 0, 360, 0.5),
    Pct(u"Light Breathing", 0),
};
constexpr EffectParamSpec kSoftNoise[] = {
    NumberSpec(u"Octaves", 3, 1, 6, 0.05),
    NumberSpec(u"Scale", 40, 1, 200, 0.4, kPct),
    Pct(u"Contrast", 50),
    DriftSpeed(15),
    Seed(),
};
constexpr EffectParamSpec kPaperTexture[] = {
    ChoiceSpec(u"Style", kPaperStyles, 0, kParamGating),
    TextureScale(100),
    Pct(u"Relief", 30),
    Pct(u"Fiber Amount", 50),
    Pct(u"Crease Amount", 40, 0b100),
    Degrees(u"Light Angle", 135),
    Seed(),
};
// Window and slats repeat at a spacing; only foliage is random.
constexpr EffectParamSpec kShadowPattern[] = {
    ChoiceSpec(u"Pattern", kShadowPatterns, 0, kParamGating),
    Pct(u"Softness", 40),
    TextureScale(100),
    Degrees(u"Angle", 25),
    NumberSpec(u"Position X", 60, -50, 150, 0.3, kPct),
    NumberSpec(u"Position Y", 40, -50, 150, 0.3, kPct),
    Pct(u"Spacing", 50, 0b011),
    Seed(0b100),
    Pct(u"Sway", 0),
};

constexpr TextureRow TextureRowOf(std::uint32_t type, int blendMode, double opacity,
                                  std::span<const EffectParamSpec> ownParams, int rampSource,
                                  DefaultGradient gradient) {
  return {ToEffectType(type),
          EffectDescriptorName(type),
          blendMode,
          opacity,
          ownParams,
          rampSource,
          gradient};
}

// Blend mode indexes: 0 Normal, 1 Multiply, 2 Screen, 3 Overlay, 9 Soft Light. Ramp sources:
// 0 Position, 2 Pattern.
constexpr std::array<TextureRow, kTextureCount> kTextureRows{{
    TextureRowOf(31, 3, 40, kFilmGrain, 2, DefaultGradient::BlackToWhite),
    TextureRowOf(32, 3, 30, kDither, 2, DefaultGradient::BlackToWhite),
    TextureRowOf(33, 1, 60, kHalftone, 0, DefaultGradient::SolidBlack),
    TextureRowOf(34, 2, 45, kBokeh, 0, DefaultGradient::SolidWhite),
    TextureRowOf(35, 2, 55, kDustAndScratches, 0, DefaultGradient::SolidWhite),
    TextureRowOf(36, 2, 60, kLightLeak, 0, DefaultGradient::FadeOrange),
    TextureRowOf(37, 0, 100, {}, 0, DefaultGradient::FadeBlack),
    TextureRowOf(38, 9, 40, kSoftNoise, 2, DefaultGradient::BlackToWhite),
    TextureRowOf(84, 3, 25, kPaperTexture, 2, DefaultGradient::BlackToWhite),
    TextureRowOf(85, 1, 25, kShadowPattern, 2, DefaultGradient::BlackToWhite),
}};
static_assert(RowsFollowFamily(kTextureRows, EffectFamily::Texture));

}  // namespace

std::span<const TextureRow> TextureTable() {
  return kTextureRows;
}

const TextureRow* FindTextureRow(EffectType type) {
  return FindFamilyRow(kTextureRows, EffectFamily::Texture, type);
}

const TextureRow* FindTextureRowByName(std::u16string_view name) {
  return FindFamilyRowByName(kTextureRows, name);
}

std::vector<EffectParam> TextureEffectParams(EffectType type) {
  const TextureRow* row = FindTextureRow(type);
  if (row == nullptr) return {};
  std::vector<EffectParam> params;
  params.reserve(row->ownParams.size() + 4);
  AddBlendAndOpacityParams(params, row->blendMode, row->opacity);
  for (const EffectParamSpec& spec : row->ownParams)
    params.push_back(BuildEffectParam(spec));
  AddRampParams(params, row->rampSource, MakeDefaultGradient(row->gradient));
  return params;
}

}  // namespace rhv::project
