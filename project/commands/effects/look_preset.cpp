#include "project/commands/effects/look_preset.h"

#include <algorithm>
#include <utility>

#include "catalog/effects/make_effect.h"
#include "catalog/looks/look_preset_effects.h"
#include "catalog/looks/look_presets.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr EffectType kLook{18};

// What tells whether the preset changed anything: the order of the stack's types and the first
// Look's switch and parameters.
struct LookState {
  std::vector<EffectType> types;
  bool enabled = false;
  std::vector<EffectParam> params;

  static LookState Of(const Clip& clip) {
    LookState state;
    for (const Effect& effect : clip.effects)
      state.types.push_back(effect.type);
    const auto look = std::find_if(clip.effects.begin(), clip.effects.end(),
                                   [](const Effect& e) { return e.type == kLook; });
    if (look != clip.effects.end()) {
      state.enabled = look->enabled;
      state.params = look->params;
    }
    return state;
  }

  bool operator==(const LookState& other) const {
    return types == other.types && enabled == other.enabled &&
           std::equal(params.begin(), params.end(), other.params.begin(), other.params.end(),
                      EffectParamsEqual);
  }
};

Effect PresetLook(const LookPreset& preset, std::uint64_t id) {
  Effect look = MakeEffect(kLook, id);
  for (EffectParam& param : look.params)
    param.value = Curve(param.defaultValue);
  for (const LookOverride& value : preset.overrides) {
    EffectParam* param = FindEffectParam(look.params, value.parameter);
    if (param == nullptr) continue;
    param->value = Curve(std::max(std::min(value.value, param->maximum), param->minimum));
  }
  return look;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> ApplyLookPreset(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       int presetIndex) {
  const std::vector<LookPreset>& presets = LookPresets();
  if (clipIds.empty() || presetIndex < 0 ||
      static_cast<std::size_t>(presetIndex) >= presets.size()) {
    return nullptr;
  }
  const LookPreset& preset = presets[static_cast<std::size_t>(presetIndex)];
  return std::make_unique<command_detail::SequenceEdit>(
      u"Apply Look " + std::u16string(preset.name), sequenceId,
      [clipIds = std::move(clipIds), &preset](Project& project, Sequence& sequence) {
        bool changed = false;
        for (const std::uint64_t id : clipIds) {
          const Clip* seen = FindUnlockedClip(sequence, id);
          if (seen == nullptr || seen->kind == ClipKind::Audio) continue;
          const LookState before = LookState::Of(*seen);
          Effect look = PresetLook(preset, project.NextId());
          Clip& clip = *FindEditableClip(sequence, id).clip;
          SetLookEffect(clip.effects, std::move(look));
          changed = changed || !(LookState::Of(clip) == before);
        }
        return changed ? EditResult::Applied : EditResult::NothingToChange;
      },
      true);
}

}  // namespace rhv::project::commands
