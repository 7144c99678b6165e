#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "catalog/transitions/transition_catalog.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/records/record_encoding.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"
#include "project/records/mixed_string_hash.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 3> kAlignmentNames{"centered", "startAtCut", "endAtCut"};

bool IsNumber(const Json& value) {
  const JsonKind kind = value.Kind();
  return kind == JsonKind::kInt || kind == JsonKind::kUnsigned || kind == JsonKind::kDouble;
}

// The parameters a Smart Transition of a package the catalogue does not know brings with it:
// every named curve of the file, ranged to hold its value at the start.
bool ReadUnknownPackageParams(const Json& params, std::vector<EffectParam>& out,
                              std::string* message) {
  for (const Json& element : params.ArrayItems()) {
    std::u16string name = element.Member("name").WideStringOr(std::u16string());
    if (name.empty()) continue;
    EffectParam param;
    param.name = std::move(name);
    if (!ReadCurve(element.Member("value"), &param.value, message)) return false;
    param.defaultValue = param.value.ValueAt(0);
    param.minimum = std::min(0.0, param.defaultValue);
    param.maximum = std::max(1.0, param.defaultValue);
    param.step = 0.01;
    out.push_back(std::move(param));
  }
  return true;
}

bool ReadKnownParams(const Json& params, Transition& transition, std::string* message) {
  if (params.Kind() != JsonKind::kNull && params.Kind() != JsonKind::kArray)
    return FailWith(message, "Transition parameters must be an array.");
  for (const Json& element : params.ArrayItems()) {
    EffectParam* param =
        FindTransitionParam(transition, element.Member("name").WideStringOr(std::u16string()));
    if (param != nullptr && !ReadCurve(element.Member("value"), &param->value, message))
      return false;
  }
  return true;
}

}  // namespace

std::string_view TransitionTypeId(std::int32_t type) {
  return TransitionTypeKey(type);
}

std::string_view TransitionAlignmentKey(TransitionAlignment alignment) {
  return NameOfValue(kAlignmentNames, alignment, 0);
}

Json WriteTransition(const Transition& transition) {
  Json object = Json::MakeObject();
  object.Set("id", transition.id);
  object.Set("type", std::string(TransitionTypeKey(transition.type)));
  object.Set("cutPoint", transition.cutPoint);
  object.Set("duration", transition.duration);
  object.Set("alignment", std::string(TransitionAlignmentKey(transition.alignment)));
  object.Set("outgoingClipId", transition.outgoingClipId);
  object.Set("incomingClipId", transition.incomingClipId);
  object.Set("soundId", transition.soundId);
  object.Set("soundMediaId", transition.soundMediaId);
  if (transition.freeze || transition.freezePhase != 0.5) {
    object.Set("freeze", transition.freeze);
    object.Set("freezePhase", transition.freezePhase);
  }
  if (!transition.package.empty()) {
    object.Set("package", transition.package);
    object.Set("packageVersion", static_cast<std::int64_t>(transition.packageVersion));
    object.Set("packageSeed", transition.packageSeed);
  }
  if (!transition.params.empty()) {
    Json params = Json::MakeArray();
    for (const EffectParam& param : transition.params) {
      Json entry = Json::MakeObject();
      entry.Set("name", Json(param.name));
      entry.Set("value", WriteCurve(param.value));
      params.Append(std::move(entry));
    }
    object.Set("params", std::move(params));
  }
  return object;
}

bool ReadTransition(const Json& value, Transition* out, Project* project, std::string* message) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a transition object.");
  Transition transition;
  if (!ReadProjectId(value.Member("id"), "transition", &transition.id, message)) return false;
  const std::optional<TransitionType> type =
      FindTransitionTypeByKey(value.Member("type").StringOr(std::string()));
  if (transition.id == 0 || !type.has_value() ||
      !ParseName(value.Member("alignment").StringOr("centered"), kAlignmentNames,
                 &transition.alignment))
    return FailWith(message, "A transition has an invalid id, type, or alignment.");
  transition.type = *type;
  if ((value.Contains("freeze") && value.Member("freeze").Kind() != JsonKind::kBool) ||
      (value.Contains("freezePhase") && !IsNumber(value.Member("freezePhase"))))
    return FailWith(message, "Transition freeze settings have invalid types.");
  transition.freeze = value.Member("freeze").BoolOr(false);
  transition.freezePhase = value.Member("freezePhase").DoubleOr(0.5);
  if (!std::isfinite(transition.freezePhase) || transition.freezePhase < 0.0 ||
      transition.freezePhase > 1.0 ||
      (transition.freeze && IsAudioCrossfadeTransition(transition.type)))
    return FailWith(message,
                    "A frozen transition needs a video transition and a phase from 0 to 1.");
  transition.cutPoint = value.Member("cutPoint").IntOr(0);
  transition.duration = value.Member("duration").IntOr(0);
  transition.outgoingClipId = static_cast<std::uint64_t>(value.Member("outgoingClipId").IntOr(0));
  transition.incomingClipId = static_cast<std::uint64_t>(value.Member("incomingClipId").IntOr(0));
  if (transition.cutPoint < 0 || transition.duration < 1)
    return FailWith(message, "A transition contains an invalid time range.");
  transition.package = value.Member("package").StringOr(std::string());
  transition.packageVersion =
      transition.package.empty()
          ? 0
          : static_cast<std::int32_t>(value.Member("packageVersion").IntOr(1));
  transition.packageSeed = value.Member("packageSeed").UnsignedOr(0);
  transition.soundMediaId = value.Member("soundMediaId").UnsignedOr(0);
  transition.soundId = value.Member("soundId").StringOr(std::string());
  if (transition.type == kSmartTransition && transition.packageSeed == 0) {
    transition.packageSeed = MixedStringHash(transition.package, transition.id,
                                             static_cast<std::uint64_t>(transition.cutPoint));
  }
  transition.params = TransitionParamsFor(transition.type, transition.package);
  const Json& params = value.Member("params");
  if (transition.type == kSmartTransition && FindBuiltinTransition(transition.package) == nullptr) {
    if (!ReadUnknownPackageParams(params, transition.params, message)) return false;
  } else if (!ReadKnownParams(params, transition, message)) {
    return false;
  }
  project->AdoptId(transition.id);
  *out = std::move(transition);
  return true;
}

}  // namespace rhv::project
