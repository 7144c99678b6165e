#include "catalog/backdrops/backdrop_params.h"

#include <array>

#include "catalog/backdrops/backdrop_catalog.h"
#include "catalog/effects/effect_descriptors.h"
#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 5> kQuietAreas{u"Center", u"Left", u"Right", u"Top",
                                                         u"None"};
constexpr std::array<std::u16string_view, 4> kDetails{u"Auto", u"Full", u"Half", u"Quarter"};
constexpr std::array<std::u16string_view, 2> kRampSources{u"Pattern", u"Position"};

// After "Blend Mode" (Normal).
constexpr EffectParamSpec kCommon[] = {
    PercentSpec(u"Opacity", 100),
    NumberSpec(u"Speed", 100, 0, 400, 0.4, kParamPercent),
    NumberSpec(u"Scale", 100, 10, 400, 0.4, kParamPercent),
    NumberSpec(u"Rotation", 0, -360, 360, 0.4, kParamAngle),
    NumberSpec(u"Offset X", 0, -200, 200, 0.4, kParamPercent),
    NumberSpec(u"Offset Y", 0, -200, 200, 0.4, kParamPercent),
};
constexpr EffectParamSpec kQuietSize = NumberSpec(u"Quiet Size", 100, 50, 125, 0.4, kParamPercent);
constexpr EffectParamSpec kClosing[] = {
    NumberSpec(u"Seed", 0, 0, 999, 1),
    ChoiceSpec(u"Detail", kDetails, 0),
    ChoiceSpec(u"Ramp Source", kRampSources, 0),
};

}  // namespace

std::span<const std::u16string_view> QuietAreaChoices() {
  return kQuietAreas;
}

std::span<const std::u16string_view> BackdropDetailChoices() {
  return kDetails;
}

std::span<const std::u16string_view> BackdropRampSourceChoices() {
  return kRampSources;
}

std::vector<EffectParam> BackdropEffectParams(EffectType type) {
  const BackdropRow* row = FindBackdropRow(type);
  if (row == nullptr) return {};
  std::vector<EffectParam> params;
  params.reserve(1 + std::size(kCommon) + 2 + row->ownParams.size() + std::size(kClosing) + 1);
  params.push_back(MakeChoiceParam(u"Blend Mode", BlendModeChoices(), 0));
  for (const EffectParamSpec& spec : kCommon)
    params.push_back(BuildEffectParam(spec));
  if (row->kind == BackdropKind::Authored) {
    params.push_back(MakeChoiceParam(u"Quiet Area", kQuietAreas, row->quietArea));
    params.push_back(BuildEffectParam(kQuietSize));
  }
  for (const EffectParamSpec& spec : row->ownParams)
    params.push_back(BuildEffectParam(spec));
  for (const EffectParamSpec& spec : kClosing)
    params.push_back(BuildEffectParam(spec));
  params.push_back(MakeGradientParam(u"Gradient", BackdropDefaultGradient(type)));
  return params;
}

bool RegisterBackdropDefaults() {
  return RegisterFamilyDefaults(EffectFamily::Backdrop, BackdropEffectParams);
}

}  // namespace rhv::project
