#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

inline constexpr EffectType kMusicVisualizationEffectType{40};
inline constexpr std::size_t kVisualizationParamCount = 47;

// The 47 parameter rows as data. Each row's applies-to-choice mask is its style mask: 0 for
// every style, otherwise the VisualizationStyleBit of each style it applies to. The "Color"
// row's gradient is DefaultVisualizationGradient, which an EffectParamSpec cannot name.
std::span<const EffectParamSpec> VisualizationParameterSpecs();

// A fresh list of the 47 definitions, each value a constant at its default without keys.
std::vector<EffectParam> VisualizationParameterDefinitions();

// The style mask of the named row; 0 (every style) for names that are not a row.
std::uint64_t VisualizationParamStyleMask(std::u16string_view name);

// One colour of a visualization gradient, channels 0..1.
struct VisualizationColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

// The colours of the "prism" palette, which the default gradient shares.
inline constexpr std::array<VisualizationColor, 4> kPrismPaletteColors{
    {{0.18, 0.32, 0.86}, {0.58, 0.38, 0.94}, {0.22, 0.84, 0.96}, {0.77, 0.96, 1.0}}};

// Colour stops 1..4 at 0, 45, 80 and 100 in the "prism" colours; opacity stops 5 and 6 at 0
// and 100, fully opaque.
Gradient DefaultVisualizationGradient();
// The default gradient in pinks and lilacs, its second opacity stop at 35.
Gradient EdgeVisualizationGradient();

// Makes MakeEffect build the Music Visualization type from VisualizationParameterDefinitions.
// Call once at start-up; calling again is harmless. False when another list owns the type.
bool RegisterMusicVisualizationDefaults();

// Replaces the value of the parameter found by name (retired names included) with the
// constant, dropping its keys. False, with nothing changed, when the effect has no such
// parameter.
bool SetEffectParamConstant(Effect& effect, std::u16string_view name, double value);

}  // namespace rhv::project
