#include "catalog/music_visualization/visualization_presets.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_params.h"
#include "catalog/music_visualization/visualization_settings.h"
#include "catalog/music_visualization/visualization_styles.h"

namespace rhv::project {
namespace {

struct ParamValue {
  std::u16string_view name;
  double value;
};

// Calm palettes: slow envelopes and gentle beats.
constexpr ParamValue kSetA[] = {
    {u"Attack", 65},          {u"Release", 650},      {u"Smoothing", 65},
    {u"Frequency Blend", 55}, {u"Beat Falloff", 420}, {u"Reaction", 45},
    {u"Beat Amount", 20},     {u"Speed", 65},         {u"Glow", 20},
};
// Punchy palettes: fast envelopes and strong beats.
constexpr ParamValue kSetB[] = {
    {u"Attack", 8},     {u"Release", 160},     {u"Beat Amount", 75}, {u"Beat Falloff", 180},
    {u"Reaction", 135}, {u"Onset Amount", 35}, {u"Glow", 55},        {u"Speed", 120},
};
constexpr ParamValue kCopperCurrent[] = {
    {u"Attack", 24},      {u"Release", 480},      {u"Smoothing", 55}, {u"Reaction", 85},
    {u"Beat Amount", 35}, {u"Beat Falloff", 360}, {u"Speed", 80},     {u"Glow", 30},
};
constexpr ParamValue kPolarLight[] = {
    {u"Attack", 90},      {u"Release", 900},      {u"Smoothing", 75}, {u"Reaction", 55},
    {u"Beat Amount", 15}, {u"Beat Falloff", 650}, {u"Speed", 45},     {u"Glow", 25},
};
constexpr ParamValue kUltraviolet[] = {
    {u"Attack", 12},       {u"Release", 280},    {u"Smoothing", 45},
    {u"Reaction", 110},    {u"Beat Amount", 50}, {u"Beat Falloff", 260},
    {u"Onset Amount", 20}, {u"Speed", 95},       {u"Glow", 40},
};

struct Palette {
  std::string_view id;
  std::u16string_view name;
  std::array<VisualizationColor, 4> colors;
  std::span<const ParamValue> values;
};

constexpr std::array<Palette, 9> kPalettes{{
    {"prism", u"Prism", kPrismPaletteColors, {}},
    {"blue_hour",
     u"Blue Hour",
     {{{0.04, 0.09, 0.24}, {0.12, 0.28, 0.55}, {0.32, 0.58, 0.8}, {0.78, 0.88, 1.0}}},
     kSetA},
    {"ember",
     u"Ember",
     {{{0.25, 0.025, 0.08}, {0.78, 0.12, 0.09}, {1.0, 0.48, 0.12}, {1.0, 0.9, 0.57}}},
     kSetB},
    {"tidal",
     u"Tidal",
     {{{0.025, 0.16, 0.23}, {0.025, 0.43, 0.46}, {0.18, 0.78, 0.65}, {0.8, 1.0, 0.86}}},
     kSetA},
    {"electric_orchid",
     u"Electric Orchid",
     {{{0.18, 0.035, 0.42}, {0.62, 0.08, 0.76}, {1.0, 0.22, 0.6}, {0.55, 0.87, 1.0}}},
     kSetB},
    {"silverline",
     u"Silverline",
     {{{0.12, 0.15, 0.21}, {0.32, 0.39, 0.47}, {0.62, 0.72, 0.8}, {0.97, 0.99, 1.0}}},
     kSetA},
    {"copper_current",
     u"Copper Current",
     {{{0.025, 0.07, 0.1}, {0.08, 0.34, 0.38}, {0.82, 0.34, 0.13}, {1.0, 0.85, 0.56}}},
     kCopperCurrent},
    {"polar_light",
     u"Polar Light",
     {{{0.015, 0.035, 0.12}, {0.09, 0.22, 0.48}, {0.18, 0.76, 0.72}, {0.83, 1.0, 0.92}}},
     kPolarLight},
    {"ultraviolet",
     u"Ultraviolet",
     {{{0.025, 0.015, 0.1}, {0.27, 0.055, 0.58}, {0.76, 0.18, 0.79}, {0.96, 0.72, 1.0}}},
     kUltraviolet},
}};

constexpr std::uint64_t kInsertedStopId = 6;
constexpr double kInsertedStopOffset = 35.0;

// Sets only parameters the effect has: a style's values must not add rows to older effects.
void SetIfPresent(Effect& effect, std::initializer_list<ParamValue> values) {
  for (const ParamValue& v : values)
    SetEffectParamConstant(effect, v.name, v.value);
}

// The borrowed gradient with a copy of its second colour stop at 35 %, so the borrowed
// colours spread over the music's lower range. The copy's id is 6 unless the gradient already
// uses 6, in which case it takes one above the highest id so ids stay unique.
void AddSpreadStop(Gradient& gradient) {
  if (gradient.colorStops.size() < 2 || gradient.colorStops.size() >= kMaxGradientStops) return;
  GradientColorStop copy = gradient.colorStops[1];
  const std::vector<std::uint64_t> ids = gradient.StopIds();
  copy.id = kInsertedStopId;
  if (std::find(ids.begin(), ids.end(), kInsertedStopId) != ids.end())
    copy.id = *std::max_element(ids.begin(), ids.end()) + 1;
  copy.offset = Curve(kInsertedStopOffset);
  auto& stops = gradient.colorStops;
  stops.insert(stops.begin() + 1, std::move(copy));
}

bool BorrowBackdropGradient(Effect& effect, int style) {
  const Effect scratch = MakeEffect(static_cast<EffectType>(style + kBorrowedEffectTypeOffset), 0);
  if (EffectParam* color = effect.FindParam(u"Color")) {
    // A backdrop whose defaults are not registered has no gradient to lend; the colour stays.
    if (const EffectParam* source = scratch.FindParam(u"Gradient")) {
      color->gradient = source->gradient;
      AddSpreadStop(color->gradient);
    }
  }
  SetIfPresent(effect, {{u"Speed", 65}, {u"Glow", 0}});
  return true;
}

bool ApplyEdgeStyle(Effect& effect) {
  SetIfPresent(effect, {{u"Attack", 30},
                        {u"Release", 400},
                        {u"Time Smoothing", 120},
                        {u"Smoothing", 45},
                        {u"Bands", 40},
                        {u"High Frequency", 10000},
                        {u"Fill", 60},
                        {u"Glow", 35},
                        {u"Beat Response", 0},
                        {u"Beat Amount", 25},
                        {u"Color Along", 1}});
  if (EffectParam* color = effect.FindParam(u"Color"))
    color->gradient = EdgeVisualizationGradient();
  return true;
}

}  // namespace

const std::vector<std::pair<std::string, std::u16string>>& VisualizationPalettes() {
  static const std::vector<std::pair<std::string, std::u16string>> palettes = [] {
    std::vector<std::pair<std::string, std::u16string>> list;
    list.reserve(kPalettes.size());
    for (const Palette& palette : kPalettes)
      list.emplace_back(palette.id, palette.name);
    return list;
  }();
  return palettes;
}

bool SetVisualizationStyle(Effect& effect, int style) {
  if (effect.type != kMusicVisualizationEffectType) return false;
  if (style >= kFirstBorrowingStyle && style < kVisualizationStyleCount)
    return BorrowBackdropGradient(effect, style);
  if (style == kEdgeStyle) return ApplyEdgeStyle(effect);
  return false;
}

bool ApplyVisualizationPreset(Effect& effect, std::string_view paletteId) {
  if (effect.type != kMusicVisualizationEffectType) return false;
  const Palette* palette = nullptr;
  for (const Palette& candidate : kPalettes) {
    if (candidate.id == paletteId) {
      palette = &candidate;
      break;
    }
  }
  if (palette == nullptr) return false;

  for (EffectParam& definition : VisualizationParameterDefinitions()) {
    if (definition.name == u"Style") continue;
    EffectParam* existing = nullptr;
    for (EffectParam& param : effect.params) {
      if (param.name == definition.name) {
        existing = &param;
        break;
      }
    }
    if (existing != nullptr) {
      *existing = std::move(definition);
    } else {
      effect.params.push_back(std::move(definition));
    }
  }

  const int style = ResolveVisualizationSettings(effect, 0).style;
  SetVisualizationStyle(effect, style);

  if (EffectParam* color = effect.FindParam(u"Color")) {
    auto& stops = color->gradient.colorStops;
    for (std::size_t i = 0; i < stops.size() && i < palette->colors.size(); ++i) {
      stops[i].red = Curve(palette->colors[i].red);
      stops[i].green = Curve(palette->colors[i].green);
      stops[i].blue = Curve(palette->colors[i].blue);
    }
  }
  for (const ParamValue& v : palette->values)
    SetEffectParamConstant(effect, v.name, v.value);

  // Prism is the definition's own colours; on a borrowing style the backdrop's look wins.
  if (palette == &kPalettes[0] && style >= kFirstBorrowingStyle)
    SetVisualizationStyle(effect, style);
  return true;
}

}  // namespace rhv::project
