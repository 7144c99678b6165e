#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/animation/curve.h"
#include "project/records/denoise_profile.h"
#include "project/records/gradient.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// The document only stores the number; the catalogue's effect table describes each type
// (catalog/effects/effect_descriptors.h).
enum class EffectType : std::int32_t {};

inline constexpr std::int32_t kEffectTypeCount = 172;  // types 0 to 171

enum class EffectParamKind : std::int32_t {
  Number = 0,
  Choice = 1,
  Gradient = 2,
  Reference = 3,
  Text = 4,
  Animation = 5,
};

// One parameter of an effect. The name is its identity within the effect.
struct EffectParam {
  std::u16string name;
  EffectParamKind kind = EffectParamKind::Number;
  // For number and choice parameters the value at a time is the parameter's value.
  Curve value;
  double minimum = 0.0;
  double maximum = 1.0;
  // Stored under the key "default", a word C++ reserves.
  double defaultValue = 0.0;
  // 0 = always applies; bit v set = applies while the effect's gating choice has value v, so the
  // Inspector can hide what the current choice makes meaningless.
  std::uint64_t appliesToChoiceMask = 0;
  // Marks the choice that the other parameters' masks refer to.
  bool gating = false;
  double step = 0.01;
  bool percent = false;
  bool degrees = false;
  // An on/off number: 0 or 1.
  bool toggle = false;
  std::u16string unit;
  // The control maps the range logarithmically (frequencies).
  bool logarithmic = false;
  // A hue angle, shown with a hue control.
  bool hue = false;
  // A choice parameter's value names, in value order.
  std::vector<std::u16string> options;
  Gradient gradient;
  // Id of the referenced track or media item; 0 = none.
  std::uint64_t reference = 0;
  // Sequence in which the reference is looked up; 0 = the sequence that holds the clip.
  std::uint64_t referenceScope = 0;
  // Text kind: the text. Reference kind: the referenced object's shown name ("referenceName").
  std::u16string text;
  // Replaced whole, never changed in place, so copies of the effect may share it.
  std::shared_ptr<const TitleAnimation> animation;
};

struct Effect {
  std::uint64_t id = 0;
  EffectType type{};
  bool enabled = true;
  std::vector<EffectParam> params;  // in catalogue order
  // Shared with copies of the effect; a new profile replaces the old one whole.
  std::shared_ptr<const crl::dsp::DenoiseProfile> denoiseProfile;
  // A mask of the same clip that limits the effect; 0 = none.
  std::uint64_t maskId = 0;
  bool maskInverted = false;

  EffectParam* FindParam(std::u16string_view name);
  const EffectParam* FindParam(std::u16string_view name) const;
};

// The first parameter of exactly that name (letter case counts). A retired name that no
// parameter carries any more finds the parameter that took its place, so older documents and
// scripts keep working.
EffectParam* FindEffectParam(std::vector<EffectParam>& params, std::u16string_view name);
const EffectParam* FindEffectParam(const std::vector<EffectParam>& params,
                                   std::u16string_view name);

}  // namespace rhv::project
