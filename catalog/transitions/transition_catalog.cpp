#include "catalog/transitions/transition_catalog.h"

#include <algorithm>
#include <cmath>
#include <utility>


namespace rhv::project {
namespace {

// Everything that defines a parameter, leaving out its value, so a kept value alone does not
// count as a change.
bool SameDefinition(const EffectParam& a, const EffectParam& b) {
  return a.kind == b.kind && a.minimum == b.minimum && a.maximum == b.maximum &&
         a.defaultValue == b.defaultValue && a.appliesToChoiceMask == b.appliesToChoiceMask &&
         a.gating == b.gating && a.step == b.step && a.percent == b.percent &&
         a.degrees == b.degrees && a.toggle == b.toggle && a.unit == b.unit &&
         a.logarithmic == b.logarithmic && a.hue == b.hue && a.options == b.options;
}

const EffectParam* FindByName(const std::vector<EffectParam>& params, std::u16string_view name) {
  for (const EffectParam& param : params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

}  // namespace

Transition MakeTransition(TransitionType type, std::uint64_t id) {
  Transition transition;
  transition.id = id;
  transition.type = type;
  transition.params = TransitionTypeParams(type);
  transition.freezePhase = 0.5;
  transition.alignment = TransitionAlignment::Centered;
  return transition;
}

std::vector<EffectParam> TransitionParamsFor(TransitionType type, std::string_view packageId) {
  if (type == kSmartTransition) return TransitionPackageParams(packageId);
  return TransitionTypeParams(type);
}

bool RefreshTransitionParams(Transition& transition) {
  if (transition.type == kSmartTransition && FindBuiltinTransition(transition.package) == nullptr)
    return false;
  std::vector<EffectParam> fresh = TransitionParamsFor(transition.type, transition.package);
  bool changed = fresh.size() != transition.params.size();
  for (EffectParam& param : fresh) {
    const EffectParam* old = FindByName(transition.params, param.name);
    if (old == nullptr || old->kind != param.kind) {
      changed = true;
      continue;
    }
    if (!changed && !SameDefinition(*old, param)) changed = true;
    param.value = old->value;
    if (param.kind == EffectParamKind::Gradient) param.gradient = old->gradient;
  }
  if (changed) transition.params = std::move(fresh);
  return changed;
}

const EffectParam* FindTransitionParam(const Transition& transition, std::u16string_view name) {
  return FindByName(transition.params, name);
}

EffectParam* FindTransitionParam(Transition& transition, std::u16string_view name) {
  for (EffectParam& param : transition.params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

double TransitionParamValueAt(const Transition& transition, std::u16string_view name,
                              std::int64_t tick) {
  if (const EffectParam* own = FindTransitionParam(transition, name))
    return own->value.ValueAt(tick);
  // Read from the tables in place: the frame planner asks for every drawn transition.
  if (transition.type == kSmartTransition) {
    const TransitionPackage* package = FindBuiltinTransition(transition.package);
    if (package == nullptr) return 0.0;
    const EffectParam* definition = FindByName(package->params, name);
    return definition != nullptr ? definition->defaultValue : 0.0;
  }
  for (const EffectParamSpec& spec : TransitionTypeParamSpecs(transition.type)) {
    if (spec.name == name) return spec.defaultValue;
  }
  return 0.0;
}

std::u16string TransitionDisplayName(const Transition& transition) {
  return TransitionTypeDisplayName(transition.type, transition.package);
}

}  // namespace rhv::project
