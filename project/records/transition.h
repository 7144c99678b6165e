#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project {

// Where a transition lies relative to its cut.
enum class TransitionAlignment : std::int32_t {
  Centered = 0,
  StartAtCut = 1,
  EndAtCut = 2,
};

// Transition types with a meaning of their own in the document; the catalogue names the rest.
inline constexpr std::int32_t kConstantPowerTransition = 55;  // audio crossfade
inline constexpr std::int32_t kConstantGainTransition = 56;   // audio crossfade
inline constexpr std::int32_t kSmartTransition = 57;          // drawn by a package

// Crossfades mix sound; every other type draws pictures.
inline bool IsAudioCrossfadeTransition(std::int32_t type) {
  return type == kConstantPowerTransition || type == kConstantGainTransition;
}

// A transition between two clips of one track: a plain value, copied whole with the track's
// transition list.
struct Transition {
  std::uint64_t id = 0;
  std::int32_t type = 0;
  std::int64_t cutPoint = 0;  // tick of the cut between the two clips
  std::int64_t duration = 0;  // ticks
  TransitionAlignment alignment = TransitionAlignment::Centered;
  std::uint64_t outgoingClipId = 0;  // the clip that ends at the cut; 0 = none
  std::uint64_t incomingClipId = 0;  // the clip that starts at the cut; 0 = none
  std::vector<EffectParam> params;
  std::string package;  // built-in transition package id; empty = none
  std::int32_t packageVersion = 0;
  std::uint64_t packageSeed = 0;
  std::string soundId;
  std::uint64_t soundMediaId = 0;
  bool freeze = false;
  double freezePhase = 0.5;
};

}  // namespace rhv::project
