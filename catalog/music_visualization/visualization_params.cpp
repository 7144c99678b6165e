#include "catalog/music_visualization/visualization_params.h"

#include <array>
#include <utility>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/make_effect.h"
#include "catalog/gradients/ready_made_gradients.h"
#include "catalog/music_visualization/visualization_styles.h"

namespace rhv::project {
namespace {

// The record's logarithmic mapping is what makes the editor treat a value as a frequency.
constexpr std::uint8_t kFrequency = kParamLogarithmic;

// Masks as style sets; see VisualizationStyleBit.
constexpr std::uint64_t kBarsCurve = 0x3;
constexpr std::uint64_t kBarsRing = 0x9;
constexpr std::uint64_t kRing = 0x8;
constexpr std::uint64_t kScroll = 0x4;
constexpr std::uint64_t kTerrainDots = 0x60;
constexpr std::uint64_t kTerrain = 0x20;
constexpr std::uint64_t kOrbBurst = 0x90;
constexpr std::uint64_t kOrb = 0x10;
constexpr std::uint64_t kBars = 0x1;
constexpr std::uint64_t kStereoStyles = 0x10000000b;
constexpr std::uint64_t kFillStyles = 0x100000049;
constexpr std::uint64_t kEdge = 0x100000000;
constexpr std::uint64_t kUpToEdge = 0x1ffffffff;
constexpr std::uint64_t kSpectrumAnalysis = 0x87fffa01000000eb;

constexpr std::array<std::u16string_view, 4> kMirrorLabels{u"None", u"Horizontal", u"Vertical",
                                                           u"Both"};
constexpr std::array<std::u16string_view, 2> kChannelLabels{u"Mono", u"Left and Right"};
constexpr std::array<std::u16string_view, 2> kShapeLabels{u"Wave", u"Bars"};
constexpr std::array<std::u16string_view, 4> kEdgeLabels{u"Bottom", u"Top", u"Left", u"Right"};
constexpr std::array<std::u16string_view, 3> kAlignLabels{u"Start", u"Center", u"End"};
constexpr std::array<std::u16string_view, 3> kColorAlongLabels{u"Height", u"Frequency", u"Time"};
constexpr std::array<std::u16string_view, 4> kBeatResponseLabels{u"None", u"Pulse", u"Flash",
                                                                 u"Punch"};

constexpr EffectParamSpec Pct(std::u16string_view name, double value, double minimum,
                              double maximum, double step, std::uint64_t mask = 0) {
  return NumberSpec(name, value, minimum, maximum, step, kPct, {}, mask);
}
constexpr EffectParamSpec Ms(std::u16string_view name, double value, double minimum, double maximum,
                             double step, std::uint64_t mask = 0) {
  return NumberSpec(name, value, minimum, maximum, step, 0, u"ms", mask);
}
constexpr EffectParamSpec Hz(std::u16string_view name, double value, double minimum, double maximum,
                             double step) {
  return NumberSpec(name, value, minimum, maximum, step, kFrequency, u"Hz", kSpectrumAnalysis);
}
constexpr EffectParamSpec Toggle(std::u16string_view name, bool on, std::uint64_t mask) {
  EffectParamSpec spec = ToggleSpec(name, on);
  spec.appliesToChoiceMask = mask;
  return spec;
}

using SpecTable = std::array<EffectParamSpec, kVisualizationParamCount>;

// Built on first use: the Style labels live in another file, whose tables must exist first.
const SpecTable& Specs() {
  static const SpecTable specs{{
      ChoiceSpec(u"Style", VisualizationStyleNames(), 0, kParamGating),
      Pct(u"Intensity", 100, 0, 200, 0.5),
      Pct(u"Amplitude", 100, 0, 200, 0.5),
      Pct(u"Speed", 100, 0, 300, 0.5),
      Pct(u"Reaction", 100, 0, 200, 0.5),
      Ms(u"Beat Falloff", 1000.0 / 7.0, 20, 2000, 1),
      Ms(u"Beat Cooldown", 0, 0, 2000, 1),
      Pct(u"Frequency Blend", 0, 0, 100, 0.5),
      Pct(u"Onset Amount", 0, 0, 100, 0.5),
      Pct(u"Sensitivity", 100, 0, 400, 0.5),
      Ms(u"Attack", 20, 0, 500, 0.5),
      Ms(u"Release", 250, 0, 2000, 1),
      Ms(u"Time Smoothing", 0, 0, 1000, 1, kEdge),
      Pct(u"Smoothing", 25, 0, 100, 0.4, kSpectrumAnalysis),
      NumberSpec(u"Bands", 48, 4, 128, 0.3, 0, {}, kSpectrumAnalysis),
      Hz(u"Low Frequency", 40, 20, 2000, 0.5),
      Hz(u"High Frequency", 16000, 200, 20000, 4),
      ChoiceSpec(u"Mirror", kMirrorLabels, 0, 0, kBarsCurve),
      ChoiceSpec(u"Channels", kChannelLabels, 0, 0, kStereoStyles),
      Pct(u"Fill", 70, 10, 100, 0.4, kFillStyles),
      Toggle(u"Round Caps", true, kBars),
      Toggle(u"Peak Hold", false, kBarsRing),
      Ms(u"Peak Fall", 800, 100, 3000, 2, kBarsRing),
      Pct(u"Inner Radius", 35, 0, 90, 0.4, kRing),
      NumberSpec(u"Window", 4, 0.5, 30, 0.02, 0, u"s", kScroll),
      Pct(u"Playhead", 50, 0, 100, 0.4, kScroll),
      NumberSpec(u"Depth", 32, 4, 128, 0.3, 0, {}, kTerrainDots),
      Pct(u"Perspective", 60, 0, 100, 0.4, kTerrain),
      Pct(u"Size", 40, 10, 100, 0.4, kOrbBurst),
      Toggle(u"Rings", true, kOrb),
      ChoiceSpec(u"Shape", kShapeLabels, 0, 0, kEdge),
      ChoiceSpec(u"Edge", kEdgeLabels, 0, 0, kEdge),
      ChoiceSpec(u"Align", kAlignLabels, 0, 0, kEdge),
      Pct(u"Length", 55, 10, 100, 0.4, kEdge),
      Pct(u"Fade", 40, 0, 100, 0.4, kEdge),
      Pct(u"Height", 10, 2, 60, 0.3, kEdge),
      Pct(u"Blur", 60, 0, 100, 0.4, kEdge),
      Pct(u"Baseline", 8, 0, 50, 0.3, kEdge),
      Pct(u"Ambient", 25, 0, 100, 0.4, kEdge),
      Pct(u"Sway", 15, 0, 100, 0.4, kEdge),
      Toggle(u"Symmetric", false, kEdge),
      GradientSpec(u"Color", DefaultGradient::None),
      ChoiceSpec(u"Color Along", kColorAlongLabels, 0, 0, kUpToEdge),
      Pct(u"Glow", 30, 0, 100, 0.4, kUpToEdge),
      ChoiceSpec(u"Beat Response", kBeatResponseLabels, 1),
      Pct(u"Beat Amount", 40, 0, 100, 0.4),
      Ms(u"Offset", 0, -2000, 2000, 1),
  }};
  return specs;
}

constexpr std::array<VisualizationColor, 4> kEdgeColors{
    {{0.98, 0.42, 0.62}, {0.96, 0.52, 0.70}, {0.90, 0.62, 0.86}, {0.80, 0.72, 0.98}}};
constexpr std::array<double, 4> kColorOffsets{0.0, 45.0, 80.0, 100.0};

std::vector<EffectParam> BuildForRegistry(EffectType) {
  return VisualizationParameterDefinitions();
}

}  // namespace

std::span<const EffectParamSpec> VisualizationParameterSpecs() {
  return Specs();
}

std::vector<EffectParam> VisualizationParameterDefinitions() {
  std::vector<EffectParam> params = BuildEffectParams(Specs());
  for (EffectParam& param : params) {
    if (param.kind == EffectParamKind::Gradient) param.gradient = DefaultVisualizationGradient();
  }
  return params;
}

std::uint64_t VisualizationParamStyleMask(std::u16string_view name) {
  for (const EffectParamSpec& spec : Specs()) {
    if (spec.name == name) return spec.appliesToChoiceMask;
  }
  return 0;
}

Gradient DefaultVisualizationGradient() {
  Gradient gradient;
  std::uint64_t nextId = 1;
  for (std::size_t i = 0; i < kPrismPaletteColors.size(); ++i) {
    gradient.colorStops.push_back(
        MakeGradientColorStop(nextId++, kColorOffsets[i], kPrismPaletteColors[i].red,
                              kPrismPaletteColors[i].green, kPrismPaletteColors[i].blue));
  }
  for (double offset : {0.0, 100.0})
    gradient.opacityStops.push_back(MakeGradientOpacityStop(nextId++, offset, 100.0));
  return gradient;
}

Gradient EdgeVisualizationGradient() {
  Gradient gradient = DefaultVisualizationGradient();
  for (std::size_t i = 0; i < gradient.colorStops.size() && i < kEdgeColors.size(); ++i) {
    gradient.colorStops[i].red = Curve(kEdgeColors[i].red);
    gradient.colorStops[i].green = Curve(kEdgeColors[i].green);
    gradient.colorStops[i].blue = Curve(kEdgeColors[i].blue);
  }
  if (gradient.opacityStops.size() >= 2) {
    gradient.opacityStops[0].alpha = Curve(100.0);
    gradient.opacityStops[1].alpha = Curve(35.0);
  }
  return gradient;
}

bool RegisterMusicVisualizationDefaults() {
  return RegisterFamilyDefaults(EffectFamily::MusicVisualization, &BuildForRegistry);
}

bool SetEffectParamConstant(Effect& effect, std::u16string_view name, double value) {
  EffectParam* param = effect.FindParam(name);
  if (param == nullptr) return false;
  param->value = Curve(value);
  return true;
}

}  // namespace rhv::project
