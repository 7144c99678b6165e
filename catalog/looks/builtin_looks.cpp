#include "catalog/looks/builtin_looks.h"

#include <span>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

Gradient FadeAmber(Gradient) {
  return MakeFadeGradient(1, 0.55, 0.2);
}
Gradient FadeCool(Gradient) {
  return MakeFadeGradient(0.35, 0.6, 1);
}
Gradient FadeRays(Gradient) {
  return MakeFadeGradient(1, 0.85, 0.55);
}
Gradient SolidHeart(Gradient) {
  return MakeSolidGradient(1, 0.75, 0.85);
}
Gradient SolidInk(Gradient) {
  return MakeSolidGradient(0.08, 0.08, 0.1);
}

// Deep blue to cream, interpolated in sRGB as the black-to-white ramp it starts from.
Gradient TwoTone(Gradient) {
  Gradient gradient = MakeBlackToWhiteGradient();
  if (gradient.colorStops.size() >= 2) {
    GradientColorStop& low = gradient.colorStops[0];
    GradientColorStop& high = gradient.colorStops[1];
    low.red.SetConstant(0.06);
    low.green.SetConstant(0.1);
    low.blue.SetConstant(0.32);
    high.red.SetConstant(1);
    high.green.SetConstant(0.92);
    high.blue.SetConstant(0.72);
  }
  return gradient;
}

struct BuiltinLookRow {
  std::string_view key;
  std::int32_t revision;
  std::u16string_view name;
  std::u16string_view description;
  std::int32_t effectType;
  std::span<const BuiltinLookValue> recipe;
  std::u16string_view strength;
  Gradient (*gradientMaker)(Gradient);
};

// clang-format off
constexpr BuiltinLookValue kDvFieldMemory[] = {{u"Signal", 100}, {u"Snow", 0}, {u"Chroma Bleed", 32}, {u"Dot Crawl", 12}, {u"Scanlines", 22}, {u"Interlace", 50}, {u"Ghosting", 28}, {u"Color Drift", 8}, {u"Geometry", 0}, {u"Bloom", 0}, {u"Vignette", 0}};
constexpr BuiltinLookValue kProjectionDust[] = {{u"Opacity", 42}, {u"Specks", 38}, {u"Scratches", 22}, {u"Thickness", 18}, {u"Flicker", 14}};
constexpr BuiltinLookValue kSilverEmulsion[] = {{u"Opacity", 52}, {u"Amount", 38}, {u"Size", 22}, {u"Chroma", 0}, {u"Shadows", 25}, {u"Highlights", 15}};
constexpr BuiltinLookValue kProjectorPatina[] = {{u"Amount", 68}, {u"Grain", 52}, {u"Flicker", 26}, {u"Specks", 32}, {u"Speed", 28}};
constexpr BuiltinLookValue kWarmEmulsionEdge[] = {{u"Amount", 52}, {u"Scale", 68}, {u"Drift", 18}, {u"Heat", 48}, {u"Speed", 8}};
constexpr BuiltinLookValue kVhsArchive[] = {{u"Amount", 68}, {u"Tracking", 38}, {u"Softness", 48}, {u"Noise", 26}, {u"Speed", 40}};
constexpr BuiltinLookValue kLateNightDub[] = {{u"Amount", 78}, {u"Tracking", 48}, {u"Softness", 55}, {u"Noise", 28}, {u"Speed", 32}};
constexpr BuiltinLookValue kStudioPhosphor[] = {{u"Signal", 98}, {u"Snow", 4}, {u"Chroma Bleed", 28}, {u"Dot Crawl", 12}, {u"Scanlines", 42}, {u"Ghosting", 18}, {u"Color Drift", 8}, {u"Geometry", 16}, {u"Bloom", 32}, {u"Vignette", 22}};
constexpr BuiltinLookValue kQuietStatic[] = {{u"Signal", 88}, {u"Snow", 24}, {u"Chroma Bleed", 18}, {u"Dot Crawl", 8}, {u"Scanlines", 24}, {u"Ghosting", 22}, {u"Color Drift", 6}, {u"Geometry", 0}, {u"Bloom", 10}, {u"Vignette", 14}};
constexpr BuiltinLookValue kArchivePrint[] = {{u"Amount", 58}, {u"Grain", 42}, {u"Flicker", 20}, {u"Specks", 24}, {u"Speed", 35}};
constexpr BuiltinLookValue kSilverNewsprint[] = {{u"Amount", 82}, {u"Saturation", 4}, {u"Contrast", 60}};
constexpr BuiltinLookValue kAmberGateLight[] = {{u"Opacity", 36}, {u"Shape", 1}, {u"Angle", 12}, {u"Width", 34}, {u"Softness", 82}, {u"Bloom", 40}, {u"Drift Speed", 0}, {u"Motion Amount", 16}, {u"Motion Period", 24}, {u"Light Breathing", 20}};
constexpr BuiltinLookValue kSoftHighlights[] = {{u"Amount", 35}, {u"Radius", 14}, {u"Threshold", 65}, {u"Knee", 30}};
constexpr BuiltinLookValue kGraphicColor[] = {{u"Levels", 5}, {u"Dither", 15}};
constexpr BuiltinLookValue kSubtleColorFringe[] = {{u"Spread", 3}, {u"Falloff", 80}};
constexpr BuiltinLookValue kActionZoom[] = {{u"Amount", 65}, {u"Distance", 12}};
constexpr BuiltinLookValue kSilverContrast[] = {{u"Amount", 70}, {u"Saturation", 30}, {u"Contrast", 75}};
constexpr BuiltinLookValue kCinematicFrame[] = {{u"Aspect", 2.39}, {u"Offset", 0}};
constexpr BuiltinLookValue kFineGrain[] = {{u"Opacity", 48}, {u"Amount", 36}, {u"Size", 28}, {u"Chroma", 6}, {u"Shadows", 45}, {u"Highlights", 25}};
constexpr BuiltinLookValue kSoftDust[] = {{u"Opacity", 45}, {u"Specks", 40}, {u"Scratches", 0}, {u"Thickness", 25}, {u"Flicker", 15}};
constexpr BuiltinLookValue kWarmLightLeak[] = {{u"Opacity", 22}, {u"Shape", 1}, {u"Angle", 20}, {u"Width", 45}, {u"Softness", 80}, {u"Bloom", 60}, {u"Drift Speed", 8}};
constexpr BuiltinLookValue kCoolLightLeak[] = {{u"Opacity", 20}, {u"Shape", 1}, {u"Angle", 200}, {u"Width", 45}, {u"Softness", 80}, {u"Bloom", 60}, {u"Drift Speed", 8}, {u"Seed", 3}};
constexpr BuiltinLookValue kLightRays[] = {{u"Opacity", 24}, {u"Shape", 3}, {u"Angle", 20}, {u"Origin X", 88}, {u"Origin Y", 8}, {u"Spread", 55}, {u"Length", 70}, {u"Ray Density", 35}, {u"Softness", 65}, {u"Bloom", 45}, {u"Drift Speed", 0}};
constexpr BuiltinLookValue kHeartBokeh[] = {{u"Opacity", 35}, {u"Shape", 2}, {u"Density", 18}, {u"Size", 45}, {u"Size Variation", 40}, {u"Softness", 60}, {u"Drift Speed", 12}};
constexpr BuiltinLookValue kPolygonBokeh[] = {{u"Opacity", 40}, {u"Shape", 1}, {u"Sides", 6}, {u"Density", 28}, {u"Size", 40}, {u"Softness", 55}};
constexpr BuiltinLookValue kPrintDots[] = {{u"Opacity", 35}, {u"Cell Size", 6}, {u"Angle", 45}, {u"Sharpness", 55}};
constexpr BuiltinLookValue kTwoTone[] = {{u"Opacity", 70}, {u"Blend Mode", 0}, {u"Ramp Source", 1}};
constexpr BuiltinLookValue kCreasedPaper[] = {{u"Opacity", 28}, {u"Style", 2}, {u"Relief", 40}, {u"Crease Amount", 55}};
constexpr BuiltinLookValue kWindowLight[] = {{u"Opacity", 28}, {u"Pattern", 0}, {u"Softness", 55}, {u"Scale", 140}, {u"Angle", 20}};
constexpr BuiltinLookValue kLeafShadow[] = {{u"Opacity", 30}, {u"Pattern", 2}, {u"Softness", 50}, {u"Scale", 120}, {u"Sway", 20}};

constexpr BuiltinLookRow kBuiltinLookRows[] = {
    {"dv_field_memory", 2, u"DV Field Memory", u"Interlaced fields, chroma smear, and a light ghost, without tube curvature.", 124, kDvFieldMemory, u"Mix", nullptr},
    {"projection_dust", 2, u"Projection Dust", u"Gate dust and hairline scratches, leaving titles legible.", 35, kProjectionDust, u"Opacity", nullptr},
    {"silver_emulsion", 2, u"Silver Emulsion", u"Visible luminance grain with protected blacks and highlights.", 31, kSilverEmulsion, u"Opacity", nullptr},
    {"projector_patina", 2, u"Projector Patina", u"A worn projection print with dust, grain, and exposure flutter.", 14, kProjectorPatina, u"Amount", nullptr},
    {"warm_emulsion_edge", 2, u"Warm Emulsion Edge", u"A warm exposure bloom drifting through the film edge.", 15, kWarmEmulsionEdge, u"Amount", nullptr},
    {"vhs_archive", 2, u"VHS Archive", u"Tape color, tracking drift, softness, and noise.", 13, kVhsArchive, u"Amount", nullptr},
    {"late_night_dub", 2, u"Late Night Dub", u"A second-generation tape copy with soft edges and tracking wear.", 13, kLateNightDub, u"Amount", nullptr},
    {"studio_phosphor", 2, u"Studio Phosphor", u"A studio monitor with scanlines, chroma smear, and highlight bloom.", 124, kStudioPhosphor, u"Mix", nullptr},
    {"quiet_static", 2, u"Quiet Static", u"Broadcast snow, scanlines, and a ghost, without a rolling picture.", 124, kQuietStatic, u"Mix", nullptr},
    {"archive_print", 2, u"Archive Print", u"Print grain, dust, a warm fade, and exposure variation.", 14, kArchivePrint, u"Amount", nullptr},
    {"silver_newsprint", 1, u"Silver Newsprint", u"Near-monochrome silver contrast for stark archival credits.", 108, kSilverNewsprint, u"Amount", nullptr},
    {"amber_gate_light", 2, u"Amber Gate Light", u"A slow amber exposure leak along the edge of the frame.", 36, kAmberGateLight, u"Opacity", FadeAmber},
    {"soft_highlights", 1, u"Soft Highlights", u"A restrained bloom around bright details.", 93, kSoftHighlights, u"Amount", nullptr},
    {"graphic_color", 1, u"Graphic Color", u"Five color levels with a small amount of dither.", 94, kGraphicColor, u"Amount", nullptr},
    {"subtle_color_fringe", 1, u"Subtle Color Fringe", u"A small radial color separation at the edges.", 96, kSubtleColorFringe, u"Amount", nullptr},
    {"action_zoom", 1, u"Action Zoom", u"A short zoom streak around the center of the picture.", 100, kActionZoom, u"Amount", nullptr},
    {"silver_contrast", 1, u"Silver Contrast", u"Reduced saturation with a strong silver-retention contrast.", 108, kSilverContrast, u"Amount", nullptr},
    {"cinematic_frame", 1, u"Cinematic Frame", u"Centered bars for a 2.39:1 picture.", 120, kCinematicFrame, u"Amount", nullptr},
    {"fine_grain", 2, u"Fine Grain", u"Fine, mostly luminance grain. Blacks and highlights stay cleaner than the midtones.", 31, kFineGrain, u"Opacity", nullptr},
    {"soft_dust", 2, u"Soft Dust", u"Slow specks and no scratches, at a strength that reads as age.", 35, kSoftDust, u"Opacity", nullptr},
    {"warm_light_leak", 1, u"Warm Light Leak", u"Warm light entering from the top-right edge, gentle enough to leave a face or a product readable.", 36, kWarmLightLeak, u"Opacity", FadeAmber},
    {"cool_light_leak", 1, u"Cool Light Leak", u"Cool light entering from the left edge, as gentle as the warm one.", 36, kCoolLightLeak, u"Opacity", FadeCool},
    {"light_rays", 1, u"Light Rays", u"Warm rays fanning across the frame from a corner, still until asked to drift.", 36, kLightRays, u"Opacity", FadeRays},
    {"heart_bokeh", 1, u"Heart Bokeh", u"Sparse, softly colored heart-shaped lights drifting slowly.", 34, kHeartBokeh, u"Opacity", SolidHeart},
    {"polygon_bokeh", 1, u"Polygon Bokeh", u"Neutral six-sided lights, the shape an iris draws.", 34, kPolygonBokeh, u"Opacity", nullptr},
    {"print_dots", 1, u"Print Dots", u"A moderate halftone in neutral ink at a restrained strength; fine detail stays readable.", 33, kPrintDots, u"Opacity", SolidInk},
    {"two_tone", 1, u"Two-Tone", u"Maps the picture's brightness between two editable colors, deep blue to cream. It reads luminance; it does not recolor subjects.", 37, kTwoTone, u"Opacity", TwoTone},
    {"creased_paper", 1, u"Creased Paper", u"Rough paper with sparse broad folds, at a strength that reads as a surface rather than noise.", 84, kCreasedPaper, u"Opacity", nullptr},
    {"window_light", 1, u"Window Light", u"Soft window panes cast from the upper right, the center left usable.", 85, kWindowLight, u"Opacity", nullptr},
    {"leaf_shadow", 1, u"Leaf Shadow", u"Foliage shadows with a slow sway, as through a window on a bright day.", 85, kLeafShadow, u"Opacity", nullptr},
};
// clang-format on

static_assert(std::size(kBuiltinLookRows) == kBuiltinLookCount);

std::vector<BuiltinLook> BuildBuiltinLooks() {
  std::vector<BuiltinLook> looks;
  looks.reserve(std::size(kBuiltinLookRows));
  for (const BuiltinLookRow& row : kBuiltinLookRows) {
    looks.push_back({row.key, row.revision, row.name, row.description,
                     static_cast<EffectType>(row.effectType),
                     std::vector<BuiltinLookValue>(row.recipe.begin(), row.recipe.end()),
                     row.strength, row.gradientMaker});
  }
  return looks;
}

}  // namespace

const std::vector<BuiltinLook>& BuiltinLooks() {
  static const std::vector<BuiltinLook> looks = BuildBuiltinLooks();
  return looks;
}

std::int32_t FindBuiltinLook(std::string_view key) {
  const std::vector<BuiltinLook>& looks = BuiltinLooks();
  for (std::size_t index = 0; index < looks.size(); ++index) {
    if (looks[index].key == key) return static_cast<std::int32_t>(index);
  }
  return -1;
}

Effect MakeBuiltinLookEffect(const BuiltinLook& look, std::uint64_t effectId) {
  Effect effect = MakeEffect(look.effectType, effectId);
  for (const BuiltinLookValue& entry : look.recipe) {
    EffectParam* param = FindEffectParam(effect.params, entry.parameter);
    if (param == nullptr || param->kind == EffectParamKind::Gradient) continue;
    double value = entry.value;
    if (value < param->minimum) {
      value = param->minimum;
    } else if (value > param->maximum) {
      value = param->maximum;
    }
    // Only the value changes; the parameter's default stays the effect's own.
    param->value.SetConstant(value);
  }
  if (look.gradientMaker != nullptr) {
    EffectParam* param = FindEffectParam(effect.params, u"Gradient");
    if (param != nullptr && param->kind == EffectParamKind::Gradient)
      param->gradient = look.gradientMaker(Gradient{});
  }
  return effect;
}

}  // namespace rhv::project
