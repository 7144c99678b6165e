#include "catalog/looks/look_preset_effects.h"

#include <algorithm>
#include <span>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/look_params.h"
#include "catalog/effects/make_effect.h"
#include "catalog/looks/look_presets.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

constexpr EffectType kLookEffectType = static_cast<EffectType>(18);

bool ValidIndex(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < LookPresets().size();
}

// Below the minimum gives the minimum, else above the maximum gives the maximum; a NaN passes
// through unchanged, which no comparison later accepts.
double ClampToRange(double value, double minimum, double maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

bool Matches(const LookPreset& look, const std::vector<EffectParam>& params,
             std::span<const LookParamRow> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const EffectParam& param = params[i];
    const LookParamRow& row = table[i];
    if (param.name != row.name || !param.value.keys.empty()) return false;
    double expected = row.defaultValue;
    for (const LookOverride& pair : look.overrides) {
      if (pair.parameter == row.name) {
        expected = ClampToRange(pair.value, row.minimum, row.maximum);
        break;
      }
    }
    if (!(param.value.constant == expected)) return false;
  }
  return true;
}

}  // namespace

namespace look_detail {

std::string KeyFromName(std::u16string_view name) {
  std::string key = crl::platform::NarrowText(name);
  for (char& byte : key) {
    if (byte == ' ') {
      byte = '_';
    } else if (byte >= 'A' && byte <= 'Z') {
      byte = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return key;
}

}  // namespace look_detail

std::string LookPresetKey(std::int32_t index) {
  if (!ValidIndex(index)) return {};
  return look_detail::KeyFromName(LookPresets()[static_cast<std::size_t>(index)].name);
}

std::string LookPresetSlug(std::int32_t index) {
  return LookPresetKey(index);
}

std::int32_t FindLookPreset(std::string_view key) {
  if (key.empty()) return -1;
  const auto count = static_cast<std::int32_t>(LookPresets().size());
  for (std::int32_t index = 0; index < count; ++index) {
    if (LookPresetKey(index) == key) return index;
  }
  return -1;
}

std::optional<Effect> MakeLookPresetEffect(std::u16string_view name, std::uint64_t effectId) {
  const std::int32_t index = FindLookPresetByName(name);
  if (index < 0) return std::nullopt;
  const LookPreset& look = LookPresets()[static_cast<std::size_t>(index)];
  Effect effect = MakeEffect(kLookEffectType, effectId);
  for (EffectParam& param : effect.params)
    param.value.SetConstant(param.defaultValue);
  for (const LookOverride& pair : look.overrides) {
    if (EffectParam* param = FindEffectParam(effect.params, pair.parameter))
      param->value.SetConstant(ClampToRange(pair.value, param->minimum, param->maximum));
  }
  return effect;
}

std::int32_t IdentifyLookPreset(const Effect& effect) {
  const std::span<const LookParamRow> table = LookParamTable();
  if (effect.type != kLookEffectType || effect.params.size() != table.size()) return -1;
  const std::vector<LookPreset>& looks = LookPresets();
  for (std::size_t index = 0; index < looks.size(); ++index) {
    if (Matches(looks[index], effect.params, table)) return static_cast<std::int32_t>(index);
  }
  return -1;
}

std::int32_t FindMatchingLookPreset(const Effect& effect) {
  return IdentifyLookPreset(effect);
}

std::size_t RemoveLookEffects(std::vector<Effect>& effects) {
  return std::erase_if(effects, [](const Effect& e) { return e.type == kLookEffectType; });
}

void SetLookEffect(std::vector<Effect>& effects, Effect look) {
  std::uint64_t keptId = 0;
  for (const Effect& old : effects) {
    if (old.type != kLookEffectType) continue;
    look.maskId = old.maskId;
    look.maskInverted = old.maskInverted;
    keptId = old.id;
    break;
  }
  RemoveLookEffects(effects);
  if (keptId != 0) look.id = keptId;
  look.type = kLookEffectType;
  look.enabled = true;
  InsertEffectInStageOrder(effects, std::move(look));
}

}  // namespace rhv::project
