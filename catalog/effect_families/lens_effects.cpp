#include "catalog/effect_families/lens_effects.h"

#include <array>

#include "catalog/effects/effect_types.h"

namespace rhv::project {
namespace {

constexpr EffectParamSpec kAnamorphic[] = {
    PercentSpec(u"Amount", 70), PercentSpec(u"Length", 50),   PercentSpec(u"Threshold", 60),
    HueSpec(u"Tint", 205),      PercentSpec(u"Softness", 40), MixSpec(),
};
constexpr EffectParamSpec kSwirlLens[] = {
    PercentSpec(u"Amount", 70),   PercentSpec(u"Swirl", 55),    PercentSpec(u"Clear Center", 35),
    PercentSpec(u"Vignette", 40), PercentSpec(u"Softness", 30), MixSpec(),
};
constexpr EffectParamSpec kMistFilter[] = {
    PercentSpec(u"Amount", 60), PercentSpec(u"Size", 50),   PercentSpec(u"Threshold", 55),
    PercentSpec(u"Lift", 30),   PercentSpec(u"Warmth", 20), MixSpec(),
};
constexpr EffectParamSpec kOldGlass[] = {
    PercentSpec(u"Amount", 70),   NumberSpec(u"Distortion", 30, -100, 100, 0.4, kParamPercent),
    PercentSpec(u"Fringe", 45),   PercentSpec(u"Corner Softness", 50),
    PercentSpec(u"Vignette", 45), MixSpec(),
};
constexpr EffectParamSpec kTiltShift[] = {
    PercentSpec(u"Amount", 60),      PercentSpec(u"Position", 50),
    PercentSpec(u"Focus Width", 30), NumberSpec(u"Angle", 0, 0, 360, 0.5, kParamAngle),
    PercentSpec(u"Falloff", 50),     MixSpec(),
};

constexpr LensRow LensRowOf(std::uint32_t type, std::span<const EffectParamSpec> params) {
  return {ToEffectType(type), EffectDescriptorName(type), params};
}

constexpr std::array<LensRow, kLensCount> kLensRows{{
    LensRowOf(79, kAnamorphic),
    LensRowOf(80, kSwirlLens),
    LensRowOf(81, kMistFilter),
    LensRowOf(82, kOldGlass),
    LensRowOf(83, kTiltShift),
}};
static_assert(RowsFollowFamily(kLensRows, EffectFamily::Lens));

}  // namespace

std::span<const LensRow> LensTable() {
  return kLensRows;
}

const LensRow* FindLensRow(EffectType type) {
  return FindFamilyRow(kLensRows, EffectFamily::Lens, type);
}

const LensRow* FindLensRowByName(std::u16string_view name) {
  return FindFamilyRowByName(kLensRows, name);
}

std::span<const EffectParamSpec> LensEffectParamSpecs(EffectType type) {
  const LensRow* row = FindLensRow(type);
  return row ? row->params : std::span<const EffectParamSpec>{};
}

std::vector<EffectParam> LensEffectParams(EffectType type) {
  return BuildEffectParams(LensEffectParamSpecs(type));
}

}  // namespace rhv::project
