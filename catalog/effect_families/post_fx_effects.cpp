#include "catalog/effect_families/post_fx_effects.h"

#include <array>
#include <string_view>

#include "catalog/effects/effect_types.h"

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 3> kToneMapCurves{u"Reinhard", u"Filmic", u"Soft Clip"};

// The table gives only ranges; what a value means comes from its name.
struct NameRule {
  std::u16string_view name;
  bool anywhere = false;  // the rule matches a name that contains `name`, not only equals it
  std::uint8_t flags = 0;
  double step = 0.0;  // 0 keeps the step chosen by range
  std::uint64_t mask = 0;
};

// "White Point" means something only for the curves with a white point: Reinhard and Soft Clip
// (bits 0 and 2 of "Curve", the first and so the gating choice of Tone Map).
constexpr NameRule kNameRules[] = {
    {u"Angle", false, kParamAngle, 0.0, 0},
    {u"Rotation", false, kParamAngle, 0.0, 0},
    {u"Direction", false, kParamAngle, 0.0, 0},
    {u"Hue", true, kParamHue, 0.0, 0},
    {u"Levels", false, 0, 1.0, 0},
    {u"Segments", false, 0, 1.0, 0},
    {u"Seed", false, 0, 1.0, 0},
    {u"Aspect", false, 0, 0.01, 0},
    {u"White Point", false, 0, 0.0, 0b101},
};

constexpr std::u16string_view kCurveSpecName = u"Curve";
// Ranges up to this get the fine step.
constexpr double kFineStepMaximum = 24.0;

EffectParamSpec SpecOf(const PostFxParamSpec& row) {
  const std::u16string_view name = row.name;
  if (name == kCurveSpecName)
    return ChoiceSpec(name, kToneMapCurves, static_cast<int>(row.defaultValue));
  EffectParamSpec spec = NumberSpec(name, row.defaultValue, row.minimum, row.maximum,
                                    row.maximum <= kFineStepMaximum ? 0.1 : 0.4);
  for (const NameRule& rule : kNameRules) {
    const bool matches =
        rule.anywhere ? name.find(rule.name) != std::u16string_view::npos : name == rule.name;
    if (!matches) continue;
    spec.flags = static_cast<std::uint8_t>(spec.flags | rule.flags);
    if (rule.step > 0.0) spec.step = rule.step;
    if (rule.mask != 0) spec.appliesToChoiceMask = rule.mask;
  }
  return spec;
}

using PostFxSpecLists = std::array<std::vector<EffectParamSpec>, kPostFxCount>;

PostFxSpecLists MakePostFxSpecs() {
  PostFxSpecLists all;
  const auto table = PostFxTable();
  for (std::size_t i = 0; i < table.size() && i < all.size(); ++i) {
    std::vector<EffectParamSpec>& specs = all[i];
    specs.push_back(NumberSpec(u"Amount", 100, 0, 100, 0.4, kParamPercent));
    for (const PostFxParamSpec& row : table[i].specs) {
      if (row.name != nullptr) specs.push_back(SpecOf(row));
    }
    specs.push_back(MixSpec());
  }
  return all;
}

const PostFxSpecLists& AllPostFxSpecs() {
  static const PostFxSpecLists all = MakePostFxSpecs();
  return all;
}

}  // namespace

std::span<const EffectParamSpec> PostFxEffectParamSpecs(EffectType type) {
  const PostFxRow* row = FindPostFxRow(type);
  if (row == nullptr) return {};
  const auto index = static_cast<std::size_t>(row - PostFxTable().data());
  const PostFxSpecLists& all = AllPostFxSpecs();
  return index < all.size() ? std::span<const EffectParamSpec>(all[index])
                            : std::span<const EffectParamSpec>{};
}

std::vector<EffectParam> PostFxEffectParams(EffectType type) {
  return BuildEffectParams(PostFxEffectParamSpecs(type));
}

std::span<const std::u16string_view> ToneMapCurveChoices() {
  return kToneMapCurves;
}

}  // namespace rhv::project
