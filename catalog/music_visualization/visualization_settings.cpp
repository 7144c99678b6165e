#include "catalog/music_visualization/visualization_settings.h"

#include <algorithm>
#include <string_view>

#include "catalog/music_visualization/visualization_params.h"
#include "catalog/music_visualization/visualization_styles.h"

namespace rhv::project {
namespace {

constexpr int kTerrainStyle = 5;
constexpr int kDotsStyle = 6;

class Reader {
 public:
  Reader(const Effect& effect, std::int64_t tick) : effect_(effect), tick_(tick) {}

  // Not-a-number is not above lo, so it lands on lo.
  double Clamp(std::u16string_view name, double lo, double hi, double missing) const {
    const double v = Value(name, missing);
    return v > lo ? std::min(v, hi) : lo;
  }

  // Values whose rounding leaves the 32-bit range (and not-a-number) take the fallback rather
  // than reach an undefined conversion.
  std::int32_t Choice(std::u16string_view name, int max, int fallback, double missing) const {
    const double rounded = Value(name, missing) + 0.5;
    if (!(rounded > -2147483648.0 && rounded < 2147483648.0)) return fallback;
    const auto n = static_cast<std::int32_t>(rounded);
    return n >= 0 && n <= max ? n : fallback;
  }

  bool Flag(std::u16string_view name, bool missing) const {
    return Value(name, missing ? 1.0 : 0.0) >= 0.5;
  }

  // Clamped first, so the rounding always sees a value inside the limits.
  std::int32_t Count(std::u16string_view name, double lo, double hi, double missing) const {
    return static_cast<std::int32_t>(Clamp(name, lo, hi, missing) + 0.5);
  }

 private:
  double Value(std::u16string_view name, double missing) const {
    const EffectParam* param = effect_.FindParam(name);
    return param != nullptr ? param->value.ValueAt(tick_) : missing;
  }

  const Effect& effect_;
  std::int64_t tick_;
};

}  // namespace

int VisualizationSettings::HistoryDepth() const {
  return style == kTerrainStyle || style == kDotsStyle ? depth : 0;
}

bool VisualizationSettings::UsesStereoChannels() const {
  if (channels != 1) return false;
  return style == 0 || style == 1 || style == 3 || (style == kEdgeStyle && symmetric);
}

VisualizationSettings ResolveVisualizationSettings(const Effect& effect, std::int64_t tick) {
  VisualizationSettings s;
  if (effect.type != kMusicVisualizationEffectType) return s;
  const Reader r(effect, tick);
  s.style = r.Choice(u"Style", kVisualizationStyleCount - 1, 0, 0);
  s.intensity = r.Clamp(u"Intensity", 0, 200, 100) / 100.0;
  s.amplitude = r.Clamp(u"Amplitude", 0, 200, 100) / 100.0;
  s.speed = r.Clamp(u"Speed", 0, 300, 100) / 100.0;
  s.reaction = r.Clamp(u"Reaction", 0, 200, 100) / 100.0;
  s.beatFalloff = r.Clamp(u"Beat Falloff", 20, 2000, 1000.0 / 7.0) / 1000.0;
  s.beatCooldown = r.Clamp(u"Beat Cooldown", 0, 2000, 0) / 1000.0;
  s.frequencyBlend = r.Clamp(u"Frequency Blend", 0, 100, 0) / 100.0;
  s.onsetAmount = r.Clamp(u"Onset Amount", 0, 100, 0) / 100.0;
  s.sensitivity = r.Clamp(u"Sensitivity", 0, 400, 100) / 100.0;
  s.attack = r.Clamp(u"Attack", 0, 500, 20) / 1000.0;
  s.release = r.Clamp(u"Release", 0, 2000, 250) / 1000.0;
  s.timeSmoothing = r.Clamp(u"Time Smoothing", 0, 1000, 0) / 1000.0;
  s.smoothing = r.Clamp(u"Smoothing", 0, 100, 25) / 100.0;
  s.bands = r.Count(u"Bands", 4, 128, 48);
  s.lowFrequency = r.Clamp(u"Low Frequency", 20, 2000, 40);
  s.highFrequency = r.Clamp(u"High Frequency", 200, 20000, 16000);
  // The analysis needs a band above the low end, however the two were set.
  if (s.lowFrequency * 1.05 >= s.highFrequency) s.highFrequency = s.lowFrequency * 1.05;
  s.mirror = r.Choice(u"Mirror", 3, 0, 0);
  s.channels = r.Choice(u"Channels", 1, 0, 0);
  s.fill = r.Clamp(u"Fill", 10, 100, 70) / 100.0;
  s.roundCaps = r.Flag(u"Round Caps", true);
  s.peakHold = r.Flag(u"Peak Hold", false);
  s.peakFall = r.Clamp(u"Peak Fall", 100, 3000, 800) / 1000.0;
  s.innerRadius = r.Clamp(u"Inner Radius", 0, 90, 35) / 100.0;
  s.window = r.Clamp(u"Window", 0.5, 30, 4);
  s.playhead = r.Clamp(u"Playhead", 0, 100, 50) / 100.0;
  s.depth = r.Count(u"Depth", 4, 128, 32);
  s.perspective = r.Clamp(u"Perspective", 0, 100, 60) / 100.0;
  s.size = r.Clamp(u"Size", 10, 100, 40) / 100.0;
  s.rings = r.Flag(u"Rings", true);
  s.colorAlong = r.Choice(u"Color Along", 2, 0, 0);
  s.glow = r.Clamp(u"Glow", 0, 100, 30) / 100.0;
  s.beatResponse = r.Choice(u"Beat Response", 3, 1, 1);
  s.beatAmount = r.Clamp(u"Beat Amount", 0, 100, 40) / 100.0;
  s.offset = r.Clamp(u"Offset", -2000, 2000, 0) / 1000.0;
  s.shape = r.Choice(u"Shape", 1, 0, 0);
  s.edge = r.Choice(u"Edge", 3, 0, 0);
  s.align = r.Choice(u"Align", 2, 0, 0);
  s.length = r.Clamp(u"Length", 10, 100, 55) / 100.0;
  s.fade = r.Clamp(u"Fade", 0, 100, 40) / 100.0;
  s.height = r.Clamp(u"Height", 2, 60, 10) / 100.0;
  s.blur = r.Clamp(u"Blur", 0, 100, 60) / 100.0;
  s.baseline = r.Clamp(u"Baseline", 0, 50, 8) / 100.0;
  s.ambient = r.Clamp(u"Ambient", 0, 100, 25) / 100.0;
  s.sway = r.Clamp(u"Sway", 0, 100, 15) / 100.0;
  s.symmetric = r.Flag(u"Symmetric", false);
  return s;
}

}  // namespace rhv::project
