#pragma once

#include <cstdint>

#include "project/records/effect.h"

namespace rhv::project {

// Every Music Visualization parameter but the gradient, resolved at one tick into the units the
// renderer draws in: times in seconds, percentages as fractions, frequencies in Hz.
struct VisualizationSettings {
  std::int32_t style = 0;
  double intensity = 1.0;
  double amplitude = 1.0;
  double speed = 1.0;
  double reaction = 1.0;
  double beatFalloff = 1.0 / 7.0;
  double frequencyBlend = 0.0;
  double beatCooldown = 0.0;
  double onsetAmount = 0.0;
  double sensitivity = 1.0;
  double attack = 0.02;
  double release = 0.25;
  double timeSmoothing = 0.0;
  double smoothing = 0.25;
  std::int32_t bands = 48;
  double lowFrequency = 40.0;
  double highFrequency = 16000.0;
  std::int32_t mirror = 0;
  std::int32_t channels = 0;
  double fill = 0.7;
  bool roundCaps = true;
  bool peakHold = false;
  double peakFall = 0.8;
  double innerRadius = 0.35;
  double window = 4.0;
  double playhead = 0.5;
  std::int32_t depth = 32;
  double perspective = 0.6;
  double size = 0.4;
  bool rings = true;
  std::int32_t colorAlong = 0;
  double glow = 0.3;
  std::int32_t beatResponse = 1;
  double beatAmount = 0.4;
  double offset = 0.0;
  std::int32_t shape = 0;
  std::int32_t edge = 0;
  std::int32_t align = 0;
  double length = 0.55;
  double fade = 0.4;
  double height = 0.1;
  double blur = 0.6;
  double baseline = 0.08;
  double ambient = 0.25;
  double sway = 0.15;
  bool symmetric = false;

  // How many past spectra the style keeps: depth for terrain and dots, else none.
  int HistoryDepth() const;
  // Whether the style wants left and right analysed apart.
  bool UsesStereoChannels() const;
};

// Reads the effect's parameters at the tick; out-of-range values are limited, missing ones take
// their defaults, and an effect of another type gives the initial record. Pure; any thread.
VisualizationSettings ResolveVisualizationSettings(const Effect& effect, std::int64_t tick);

}  // namespace rhv::project
