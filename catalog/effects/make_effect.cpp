#include "catalog/effects/make_effect.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string_view>

#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/look_params.h"

namespace rhv::project {
namespace {

using Choices = std::span<const std::u16string_view>;


constexpr std::array<std::u16string_view, 2> kResultMatte{u"Result", u"Matte"};
constexpr std::array<std::u16string_view, 3> kResultMatteOutline{u"Result", u"Matte", u"Outline"};
constexpr std::array<std::u16string_view, 6> kShutters{u"1/30", u"1/15", u"1/8",
                                                       u"1/4",  u"1/2",  u"1 s"};
constexpr std::array<std::u16string_view, 2> kRollHold{u"Roll", u"Hold"};
constexpr std::array<std::u16string_view, 2> kHoldModes{u"Hold Start", u"Hold End"};
constexpr std::array<std::u16string_view, 3> kTimecodeFields{u"Sequence", u"Clip", u"Media"};
constexpr std::array<std::u16string_view, 2> kTimecodeFormats{u"Timecode", u"Frames"};
constexpr std::array<std::u16string_view, 6> kTimecodePositions{
    u"Top Left", u"Top Center", u"Top Right", u"Bottom Left", u"Bottom Center", u"Bottom Right"};
constexpr std::array<std::u16string_view, 2> kBorderModes{u"Over", u"Inset"};
constexpr std::array<std::u16string_view, 2> kCutoutFills{u"Transparent", u"Color"};
constexpr std::array<std::u16string_view, 2> kDenoiseModels{u"Full Band", u"Light"};
constexpr std::array<std::u16string_view, 2> kDenoiseMaterials{u"Voice", u"Music"};
constexpr std::array<std::u16string_view, 4> kApertureShapes{u"Letterbox", u"Pillarbox",
                                                             u"Slit Wide", u"Slit Tall"};
constexpr std::array<std::u16string_view, 2> kApertureBars{u"Matte", u"Cut"};
constexpr std::array<std::u16string_view, 3> kTvSystems{u"NTSC", u"PAL", u"SECAM"};

constexpr EffectParamSpec kTransform[] = {
    NumberSpec(u"Position X", 0, -10000, 10000, 1),
    NumberSpec(u"Position Y", 0, -10000, 10000, 1),
    NumberSpec(u"Scale", 100, 0, 1000, 0.4, kPct),
    NumberSpec(u"Rotation", 0, -3600, 3600, 0.4, kAngle),
    PercentSpec(u"Opacity", 100),
};
constexpr EffectParamSpec kGaussianBlur[] = {
    MixSpec(),
    NumberSpec(u"Radius", 0, 0, 500, 0.3, 0, u"px"),
    ToggleSpec(u"Extend Edges", true),
};
constexpr EffectParamSpec kBrightnessContrast[] = {
    MixSpec(),
    NumberSpec(u"Brightness", 0, -100, 100, 0.3),
    NumberSpec(u"Contrast", 0, -100, 100, 0.3),
};
constexpr EffectParamSpec kColorAdjust[] = {
    MixSpec(),
    NumberSpec(u"Exposure", 0, -5, 5, 0.01),
    NumberSpec(u"Contrast", 0, -100, 100, 0.3),
    NumberSpec(u"Saturation", 100, 0, 300, 0.4, kPct),
    NumberSpec(u"Temperature", 0, -100, 100, 0.3),
    NumberSpec(u"Tint", 0, -100, 100, 0.3),
};
constexpr EffectParamSpec kLumaKey[] = {
    MixSpec(),
    ChoiceSpec(u"View", kResultMatte, 0),
    NumberSpec(u"Threshold", 50, 0, 100, 0.3, kPct),
    NumberSpec(u"Softness", 10, 0, 100, 0.3, kPct),
    NumberSpec(u"Choke", 0, -100, 100, 0.3, kPct),
};
constexpr EffectParamSpec kChromaKey[] = {
    MixSpec(),
    ChoiceSpec(u"View", kResultMatte, 0),
    HueSpec(u"Hue", 120),
    NumberSpec(u"Tolerance", 25, 0, 100, 0.3, kPct),
    NumberSpec(u"Softness", 5, 0, 100, 0.3, kPct),
    NumberSpec(u"Choke", 0, -100, 100, 0.3, kPct),
    NumberSpec(u"Despill", 0, 0, 100, 0.3, kPct),
};
constexpr EffectParamSpec kDropShadow[] = {
    NumberSpec(u"Distance", 10, 0, 500, 0.3, 0, u"px"),
    NumberSpec(u"Direction", 135, 0, 360, 0.5, kAngle),
    NumberSpec(u"Softness", 8, 0, 200, 0.3, 0, u"px"),
    PercentSpec(u"Opacity", 50),
};
constexpr EffectParamSpec kSharpen[] = {
    MixSpec(),
    NumberSpec(u"Amount", 0, 0, 400, 0.4, kPct),
};
constexpr EffectParamSpec kStabilize[] = {
    PercentSpec(u"Smoothness", 50),
    NumberSpec(u"Zoom", 115, 100, 200, 0.3, kPct),
    PercentSpec(u"Strength", 100),
};
constexpr EffectParamSpec kSlowShutter[] = {
    ChoiceSpec(u"Shutter", kShutters, 2),
    ChoiceSpec(u"Hold", kRollHold, 1),
    PercentSpec(u"Glow", 20),
    MixSpec(),
};
constexpr EffectParamSpec kStepRate[] = {
    NumberSpec(u"Rate", 8, 1, 60, 0.1, 0, u"fps"),
};
constexpr EffectParamSpec kFrameHold[] = {
    ChoiceSpec(u"Mode", kHoldModes, 0),
    // Only its keys matter: each marks a hold point.
    NumberSpec(u"Holds", 0, 0, 1, 1),
};
constexpr EffectParamSpec kTimecode[] = {
    ChoiceSpec(u"Field", kTimecodeFields, 0),
    ChoiceSpec(u"Format", kTimecodeFormats, 0),
    ChoiceSpec(u"Position", kTimecodePositions, 5),
    NumberSpec(u"Size", 6, 2, 20, 0.1, kPct),
    PercentSpec(u"Opacity", 100),
    ToggleSpec(u"Background", true),
    NumberSpec(u"Offset", 0, -100000, 100000, 1, 0, u"f"),
};

constexpr EffectParamSpec AnalogSpeed(double defaultValue) {
  return NumberSpec(u"Speed", defaultValue, 0, 400, 0.4, kPct);
}
constexpr EffectParamSpec kVhs[] = {
    PercentSpec(u"Amount", 70),
    PercentSpec(u"Tracking", 45),
    PercentSpec(u"Softness", 40),
    PercentSpec(u"Noise", 30),
    AnalogSpeed(100),
    MixSpec(),
};
constexpr EffectParamSpec kOldFilm[] = {
    PercentSpec(u"Amount", 65), PercentSpec(u"Grain", 50), PercentSpec(u"Flicker", 35),
    PercentSpec(u"Specks", 30), AnalogSpeed(80),           MixSpec(),
};
constexpr EffectParamSpec kFilmBurn[] = {
    PercentSpec(u"Amount", 70), PercentSpec(u"Scale", 50), PercentSpec(u"Drift", 40),
    PercentSpec(u"Heat", 55),   AnalogSpeed(30),           MixSpec(),
};
constexpr EffectParamSpec kNightScope[] = {
    PercentSpec(u"Amount", 80),   PercentSpec(u"Glow", 50), PercentSpec(u"Grain", 40),
    PercentSpec(u"Vignette", 70), AnalogSpeed(50),          MixSpec(),
};
constexpr EffectParamSpec kToyCamera[] = {
    PercentSpec(u"Amount", 75),
    PercentSpec(u"Fringe", 50),
    PercentSpec(u"Vignette", 65),
    PercentSpec(u"Punch", 45),
    AnalogSpeed(0),
    MixSpec(),
};

constexpr EffectParamSpec kBorder[] = {
    ChoiceSpec(u"Mode", kBorderModes, 0),
    NumberSpec(u"Thickness", 6, 0, 200, 1, 0, u"px"),
    NumberSpec(u"Corner Radius", 0, 0, 200, 1, 0, u"px"),
    NumberSpec(u"Feather", 1, 0, 20, 0.5, 0, u"px"),
    NumberSpec(u"Offset", 0, -100, 100, 0.5, kPct),
    PercentSpec(u"Opacity", 100),
    GradientSpec(u"Color", DefaultGradient::SolidWhite),
    ToggleSpec(u"Shadow", true),
    NumberSpec(u"Shadow Distance", 10, 0, 500, 2, 0, u"px"),
    NumberSpec(u"Shadow Angle", 135, 0, 360, 0.5, kAngle),
    NumberSpec(u"Shadow Blur", 24, 0, 400, 2, 0, u"px"),
    NumberSpec(u"Shadow Spread", 0, -100, 100, 1, 0, u"px"),
    PercentSpec(u"Shadow Opacity", 45),
    ToggleSpec(u"Shadow Inside", false),
};

constexpr EffectParamSpec kGain[] = {
    NumberSpec(u"Gain", 0, -60, 12, 0.15, 0, u"dB"),
};
constexpr EffectParamSpec kHighPass[] = {
    NumberSpec(u"Cutoff", 80, 20, 20000, 0.004, kParamLogarithmic, u"Hz"),
    NumberSpec(u"Resonance", 0.7, 0.1, 10, 0.01),
};
constexpr EffectParamSpec kLowPass[] = {
    NumberSpec(u"Cutoff", 12000, 20, 20000, 0.004, kParamLogarithmic, u"Hz"),
    NumberSpec(u"Resonance", 0.7, 0.1, 10, 0.01),
};
constexpr EffectParamSpec kCompressor[] = {
    NumberSpec(u"Threshold", -18, -60, 0, 0.2, 0, u"dB"),
    NumberSpec(u"Ratio", 4, 1, 20, 0.05, 0, u":1"),
    NumberSpec(u"Attack", 10, 0.1, 500, 0.5, 0, u"ms"),
    NumberSpec(u"Release", 100, 5, 2000, 2, 0, u"ms"),
    NumberSpec(u"Makeup", 0, 0, 24, 0.1, 0, u"dB"),
};

constexpr EffectParamSpec kCutout[] = {
    ChoiceSpec(u"View", kResultMatteOutline, 0),
    NumberSpec(u"Threshold", 42, 0, 100, 0.3, kPct),
    NumberSpec(u"Feather", 8, 0, 100, 0.3, kPct),
    NumberSpec(u"Choke", 0, -100, 100, 0.3, kPct),
    ToggleSpec(u"Invert", false),
    MixSpec(),
    ChoiceSpec(u"Fill", kCutoutFills, 0, kParamGating),
    GradientSpec(u"Fill Color", DefaultGradient::SolidBlack, 2),
};
constexpr EffectParamSpec kDenoise[] = {
    ChoiceSpec(u"Model", kDenoiseModels, 0),
    PercentSpec(u"Strength", 100),
    ChoiceSpec(u"Material", kDenoiseMaterials, 0),
};
constexpr EffectParamSpec kFollow[] = {
    NumberSpec(u"Zoom", 200, 100, 1000, 0.3, kPct), PercentSpec(u"Smoothness", 50),
    NumberSpec(u"Deadzone", 10, 0, 50, 0.4, kPct),  NumberSpec(u"Offset X", 0, -50, 50, 0.4, kPct),
    NumberSpec(u"Offset Y", 0, -50, 50, 0.4, kPct), NumberSpec(u"Target", 0, 0, 1000000000, 1),
};
constexpr EffectParamSpec kAperture[] = {
    ChoiceSpec(u"Shape", kApertureShapes, 0, kParamGating),
    NumberSpec(u"Aspect", 2.39, 1, 4, 0.004, 0, {}, 3),
    PercentSpec(u"Amount", 100),
    NumberSpec(u"Softness", 0, 0, 100, 0.3, kPct),
    NumberSpec(u"Center", 50, 0, 100, 0.3, kPct, {}, 12),
    ChoiceSpec(u"Bars", kApertureBars, 0),
    GradientSpec(u"Bar Color", DefaultGradient::SolidBlack),
};
constexpr EffectParamSpec kAnalogTv[] = {
    ChoiceSpec(u"System", kTvSystems, 0, kParamGating),
    PercentSpec(u"Signal", 100),
    PercentSpec(u"Snow", 0),
    PercentSpec(u"Chroma Bleed", 25),
    PercentSpec(u"Dot Crawl", 20),
    PercentSpec(u"Scanlines", 35),
    PercentSpec(u"Interlace", 0),
    PercentSpec(u"Sync Tear", 0),
    NumberSpec(u"Vertical Roll", 0, -100, 100, 0.4, kPct),
    PercentSpec(u"Ghosting", 15),
    PercentSpec(u"Tracking", 0),
    PercentSpec(u"Color Drift", 10),
    PercentSpec(u"Geometry", 12),
    PercentSpec(u"Bloom", 20),
    PercentSpec(u"Vignette", 25),
    MixSpec(),
};

struct BuiltinList {
  std::uint32_t type;
  std::span<const EffectParamSpec> specs;
};

// The Look (18) is built from its own table and so has no entry here.
constexpr BuiltinList kBuiltinLists[] = {
    {0, kTransform},   {1, kGaussianBlur}, {2, kBrightnessContrast},
    {3, kColorAdjust}, {4, kLumaKey},      {5, kChromaKey},
    {6, kDropShadow},  {7, kSharpen},      {8, kStabilize},
    {9, kSlowShutter}, {10, kStepRate},    {11, kFrameHold},
    {12, kTimecode},   {13, kVhs},         {14, kOldFilm},
    {15, kFilmBurn},   {16, kNightScope},  {17, kToyCamera},
    {41, kBorder},     {42, kGain},        {43, kHighPass},
    {44, kLowPass},    {45, kCompressor},  {70, kCutout},
    {71, kDenoise},    {78, kFollow},      {123, kAperture},
    {124, kAnalogTv},
};

constexpr std::uint32_t kLookType = 18;

const BuiltinList* FindBuiltinList(std::uint32_t type) {
  for (const BuiltinList& list : kBuiltinLists) {
    if (list.type == type) return &list;
  }
  return nullptr;
}

std::vector<EffectParam> BuildLookParams() {
  std::vector<EffectParam> params;
  params.reserve(kLookParamCount);
  for (const LookParamRow& row : LookParamTable()) {
    EffectParam param = MakeNumberParam(row.name, row.defaultValue, row.minimum, row.maximum,
                                        row.step, row.percent, row.angle);
    param.toggle = row.toggle;
    param.hue = row.hue;
    params.push_back(std::move(param));
  }
  return params;
}

// One slot per type, read without a lock by every thread that makes effects.
std::array<std::atomic<EffectParamsBuilder>, kEffectTypeCount> g_registered{};
std::mutex g_registerMutex;

}  // namespace

bool HasBuiltinEffectDefaults(EffectType type) {
  const auto value = static_cast<std::uint32_t>(type);
  return value == kLookType || FindBuiltinList(value) != nullptr;
}

std::span<const EffectParamSpec> BuiltinEffectParamSpecs(EffectType type) {
  const BuiltinList* list = FindBuiltinList(static_cast<std::uint32_t>(type));
  return list ? list->specs : std::span<const EffectParamSpec>{};
}

namespace {

// Registers the builder for every value (each below kEffectTypeCount), or for none.
bool RegisterTypes(std::span<const std::uint32_t> values, EffectParamsBuilder builder) {
  if (builder == nullptr || values.empty()) return false;
  std::lock_guard lock(g_registerMutex);
  for (std::uint32_t value : values) {
    if (HasBuiltinEffectDefaults(static_cast<EffectType>(value))) return false;
    EffectParamsBuilder present = g_registered[value].load(std::memory_order_relaxed);
    if (present != nullptr && present != builder) return false;
  }
  for (std::uint32_t value : values)
    g_registered[value].store(builder, std::memory_order_release);
  return true;
}

}  // namespace

bool EveryEffectTypeHasDefaults() {
  for (const EffectDescriptor& descriptor : kEffectDescriptors) {
    const auto value = static_cast<std::uint32_t>(descriptor.type);
    if (!HasBuiltinEffectDefaults(descriptor.type) &&
        g_registered[value].load(std::memory_order_acquire) == nullptr)
      return false;
  }
  return true;
}

bool RegisterEffectDefaults(EffectType first, EffectType last, EffectParamsBuilder builder) {
  const auto from = static_cast<std::uint32_t>(first);
  const auto to = static_cast<std::uint32_t>(last);
  const auto count = static_cast<std::uint32_t>(kEffectTypeCount);
  if (from > to || to >= count) return false;
  std::vector<std::uint32_t> values;
  for (std::uint32_t value = from; value <= to; ++value)
    values.push_back(value);
  return RegisterTypes(values, builder);
}

bool RegisterFamilyDefaults(EffectFamily family, EffectParamsBuilder builder) {
  std::vector<std::uint32_t> values;
  for (const EffectDescriptor& descriptor : kEffectDescriptors) {
    if (descriptor.family == family) values.push_back(static_cast<std::uint32_t>(descriptor.type));
  }
  return RegisterTypes(values, builder);
}

Effect MakeEffect(EffectType type, std::uint64_t id) {
  Effect effect;
  effect.id = id;
  effect.type = type;
  effect.enabled = true;
  effect.maskId = 0;
  effect.maskInverted = false;
  const auto value = static_cast<std::uint32_t>(type);
  if (value == kLookType) {
    effect.params = BuildLookParams();
  } else if (const BuiltinList* list = FindBuiltinList(value)) {
    effect.params = BuildEffectParams(list->specs);
  } else if (value < static_cast<std::uint32_t>(kEffectTypeCount)) {
    if (EffectParamsBuilder builder = g_registered[value].load(std::memory_order_acquire))
      effect.params = builder(type);
  }
  return effect;
}

}  // namespace rhv::project
