#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

// One built-in particle preset: its texts, the parameter values that differ from the defaults
// (choices by index, "Align to Motion" 1 for on) and its colour-over-life ramp.
struct ParticlePreset {
  std::u16string_view name;
  std::u16string_view description;
  std::u16string_view category;
  std::u16string_view keywords;  // space-separated search words
  std::vector<std::pair<std::u16string_view, double>> values;
  std::function<Gradient()> makeColor;  // may be empty
};

struct ParticlePresetSummary {
  std::u16string name;
  std::u16string description;
  std::u16string category;
  std::u16string keywords;
};

// The 28 presets; a preset is known everywhere by its index, so the order never changes. Built
// once on first use, whichever thread asks first.
const std::vector<ParticlePreset>& ParticlePresetTable();
// The four texts of every preset in table order, for browsers, search and the automation
// catalogue.
const std::vector<ParticlePresetSummary>& ParticlePresetSummaries();

// A new Particle System effect with the id, carrying the preset's values (stored as given, not
// limited to the parameters' ranges) and ramp; the plain default effect for an index outside the
// table.
Effect MakeParticlePresetParameters(std::int32_t preset, std::uint64_t effectId);

// The index of the first preset whose parameters the effect still carries exactly, every field
// of every parameter compared; -1 for anything else, a key added at a parameter's own value
// included.
std::int32_t MatchParticlePreset(const Effect& effect);

}  // namespace rhv::project
