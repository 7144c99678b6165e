#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/fail_with.h"
#include "project/records/curve_checks.h"
#include "project/records/graphic_definition.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

constexpr std::int32_t kMaxCanvasSide = 16384;
constexpr std::size_t kSha256HexLength = 64;

// Ids are tokens: no spaces or control characters.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsParameterKind(GraphicParameterKind kind) {
  const auto value = static_cast<std::int32_t>(kind);
  return value >= 0 && value <= static_cast<std::int32_t>(GraphicParameterKind::Media);
}

// Every value the curve can show, constant or keys, lies in the closed range.
bool CurveWithin(const Curve& curve, double minimum, double maximum) {
  if (!IsWellFormedCurve(curve)) return false;
  if (curve.keys.empty()) return curve.constant >= minimum && curve.constant <= maximum;
  for (const CurveKey& key : curve.keys) {
    if (key.value < minimum || key.value > maximum) return false;
  }
  return true;
}

// The value a parameter may hold; the type is checked by the caller.
bool ValueFits(const GraphicParameter& parameter, const GraphicParameterValue& value) {
  switch (parameter.type) {
    case GraphicParameterKind::Number:
      return CurveWithin(value.number, parameter.minimum, parameter.maximum);
    case GraphicParameterKind::Color:
      return IsWellFormedCurve(value.color.red) && IsWellFormedCurve(value.color.green) &&
             IsWellFormedCurve(value.color.blue) && IsWellFormedCurve(value.color.alpha);
    case GraphicParameterKind::Choice:
      return value.choice >= 0 && static_cast<std::size_t>(value.choice) < parameter.choices.size();
    case GraphicParameterKind::Point:
      return IsWellFormedCurve(value.x) && IsWellFormedCurve(value.y);
    case GraphicParameterKind::Media: {
      const bool inSet = value.sourceIn != kUnsetSourceTime;
      const bool outSet = value.sourceOut != kUnsetSourceTime;
      if ((inSet && value.sourceIn < 0) || (outSet && value.sourceOut < 0)) return false;
      return !(inSet && outSet) || value.sourceIn < value.sourceOut;
    }
    default:
      return true;
  }
}

class DefinitionCheck {
 public:
  DefinitionCheck(const GraphicDefinition& definition, std::string* message)
      : def_(definition), message_(message) {}

  bool Run() {
    return Header() && Fonts() && Parameters() && Sounds() && Nodes() && TransformTree() &&
           Bindings();
  }

 private:
  bool Header() {
    if (def_.id == 0) return FailWith(message_, "A Graphic definition has no project id.");
    if (!IsToken(def_.presetId)) {
      return FailWith(message_, "A Graphic definition has an invalid preset id.");
    }
    if (def_.presetVersion == 0) {
      return FailWith(message_, "A Graphic definition has no preset version.");
    }
    if (!def_.sourceHash.empty() &&
        (def_.sourceHash.size() != kSha256HexLength || !IsLowerHex(def_.sourceHash))) {
      return FailWith(message_, "A Graphic definition has an invalid source hash.");
    }
    if (def_.name.empty()) return FailWith(message_, "A Graphic definition has no name.");
    // Intro and outro are parts of the default length; compared without adding them, so
    // large values cannot overflow.
    if (def_.defaultDuration <= 0 || def_.introDuration < 0 || def_.outroDuration < 0 ||
        def_.introDuration > def_.defaultDuration ||
        def_.outroDuration > def_.defaultDuration - def_.introDuration) {
      return FailWith(message_, "A Graphic definition has invalid timing.");
    }
    if (def_.canvasWidth < 1 || def_.canvasWidth > kMaxCanvasSide || def_.canvasHeight < 1 ||
        def_.canvasHeight > kMaxCanvasSide) {
      return FailWith(message_, "A Graphic definition has invalid canvas dimensions.");
    }
    return true;
  }

  bool Fonts() {
    for (const GraphicFontAsset& font : def_.fonts) {
      if (!IsToken(font.id) || font.family.empty() || !fontIds_.insert(font.id).second) {
        return FailWith(message_, "A Graphic font asset is invalid.");
      }
      bool covers = !font.supportedScripts.empty();
      for (const std::string& script : font.supportedScripts)
        covers = covers && !script.empty();
      if (!covers) return FailWith(message_, "A Graphic font asset has no supported scripts.");
    }
    return true;
  }

  bool Parameters() {
    for (const GraphicParameter& parameter : def_.parameters) {
      if (!IsToken(parameter.id) || !IsParameterKind(parameter.type) ||
          !std::isfinite(parameter.minimum) || !std::isfinite(parameter.maximum) ||
          parameter.minimum > parameter.maximum ||
          (parameter.type == GraphicParameterKind::Choice && parameter.choices.empty()) ||
          !parameters_.emplace(parameter.id, &parameter).second) {
        return FailWith(message_, "A Graphic parameter definition is invalid.");
      }
      if (parameter.defaultValue.type != parameter.type ||
          !ValueFits(parameter, parameter.defaultValue)) {
        return FailWith(message_, "A Graphic parameter has an invalid default value.");
      }
    }
    return true;
  }

  bool IsParameterOfKind(const std::string& id, GraphicParameterKind kind) const {
    auto found = parameters_.find(id);
    return found != parameters_.end() && found->second->type == kind;
  }

  bool Sounds() {
    std::unordered_set<std::string> ids;
    for (const GraphicSoundCue& cue : def_.sounds) {
      if (!IsToken(cue.id) || !ids.insert(cue.id).second || cue.soundId.empty() ||
          cue.eventTime < 0 || !std::isfinite(cue.gainDb) ||
          (!cue.parameterId.empty() &&
           !IsParameterOfKind(cue.parameterId, GraphicParameterKind::Sound))) {
        return FailWith(message_, "A Graphic sound cue is invalid.");
      }
    }
    return true;
  }

  bool Nodes() {
    for (std::size_t i = 0; i < def_.nodes.size(); ++i) {
      const GraphicNode& node = def_.nodes[i];
      if (!IsToken(node.id) || nodeIndex_.count(node.id) != 0) {
        return FailWith(message_, "A Graphic node has an invalid or duplicate id.");
      }
      // Only nodes already seen are in the index, so a later parent counts as missing.
      if (!node.parentId.empty() && nodeIndex_.count(node.parentId) == 0) {
        return FailWith(message_, "A Graphic node has an invalid or forward parent.");
      }
      nodeIndex_.emplace(node.id, i);
      if (node.kind == GraphicNodeKind::Path && node.segments.empty()) {
        return FailWith(message_, "A Graphic path has no segments.");
      }
      if (node.kind == GraphicNodeKind::Text && !node.fontAssetId.empty() &&
          fontIds_.count(node.fontAssetId) == 0) {
        return FailWith(message_, "A Graphic text node uses a font asset the definition lacks.");
      }
      const bool videoSlotOk = node.kind != GraphicNodeKind::Video || node.parameterId.empty() ||
                               IsParameterOfKind(node.parameterId, GraphicParameterKind::Media);
      const bool conditionOk =
          node.condition == GraphicNodeCondition::Always ||
          IsParameterOfKind(node.conditionParameterId, GraphicParameterKind::Media);
      if (!videoSlotOk || !conditionOk) {
        return FailWith(message_, "A Graphic node refers to a missing media parameter.");
      }
    }
    return true;
  }

  // Transform parents may come later in the list, so the links are followed after every node
  // is known: each chain is walked once, marking nodes in progress to see a cycle.
  bool TransformTree() {
    const std::size_t count = def_.nodes.size();
    std::vector<std::size_t> parent(count, count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& id = def_.nodes[i].transformParentId;
      if (id.empty()) continue;
      auto found = nodeIndex_.find(id);
      if (found == nodeIndex_.end()) {
        return FailWith(message_, "A Graphic node has an invalid transform parent.");
      }
      parent[i] = found->second;
    }
    enum : std::uint8_t { kUnseen, kInProgress, kDone };
    std::vector<std::uint8_t> state(count, kUnseen);
    std::vector<std::size_t> chain;
    for (std::size_t start = 0; start < count; ++start) {
      chain.clear();
      std::size_t at = start;
      while (at < count && state[at] == kUnseen) {
        state[at] = kInProgress;
        chain.push_back(at);
        at = parent[at];
      }
      if (at < count && state[at] == kInProgress) {
        return FailWith(message_, "A Graphic transform hierarchy contains a cycle.");
      }
      for (std::size_t node : chain)
        state[node] = kDone;
    }
    return true;
  }

  bool Bindings() {
    for (const GraphicBinding& binding : def_.bindings) {
      if (parameters_.count(binding.parameterId) == 0 || nodeIndex_.count(binding.nodeId) == 0 ||
          binding.property.empty() || !std::isfinite(binding.scale) ||
          !std::isfinite(binding.offset)) {
        return FailWith(message_, "A Graphic parameter binding is invalid.");
      }
    }
    return true;
  }

  const GraphicDefinition& def_;
  std::string* message_;
  std::unordered_set<std::string> fontIds_;
  std::unordered_map<std::string, const GraphicParameter*> parameters_;
  std::unordered_map<std::string, std::size_t> nodeIndex_;
};

}  // namespace

bool GraphicDefinition::Validate(std::string* message) const {
  return DefinitionCheck(*this, message).Run();
}

bool GraphicDefinition::ValidateInstance(const GraphicInstance& instance,
                                         std::string* message) const {
  if (instance.definitionId != id) {
    return FailWith(message, "A Graphic instance references the wrong definition.");
  }
  std::unordered_map<std::string_view, const GraphicParameter*> byId;
  for (const GraphicParameter& candidate : parameters)
    byId.emplace(candidate.id, &candidate);
  std::unordered_set<std::string_view> seen;
  for (const GraphicParameterOverride& entry : instance.overrides) {
    auto found = byId.find(entry.parameterId);
    const GraphicParameter* parameter = found == byId.end() ? nullptr : found->second;
    if (parameter == nullptr) {
      return FailWith(message, "A Graphic instance overrides a parameter the definition lacks.");
    }
    // Two overrides of one parameter leave it unclear which value the clip shows.
    if (!seen.insert(entry.parameterId).second) {
      return FailWith(message, "A Graphic instance overrides a parameter twice.");
    }
    if (entry.value.type != parameter->type || !ValueFits(*parameter, entry.value)) {
      return FailWith(message, "A Graphic instance override is out of range for its parameter.");
    }
  }
  return true;
}

bool GraphicDefinition::RemoveSoundParameters() {
  std::vector<std::string> soundIds;
  for (const GraphicParameter& parameter : parameters) {
    if (parameter.type == GraphicParameterKind::Sound) soundIds.push_back(parameter.id);
  }
  const bool changed = !sounds.empty() || !soundIds.empty();
  sounds.clear();
  std::erase_if(parameters, [](const GraphicParameter& parameter) {
    return parameter.type == GraphicParameterKind::Sound;
  });
  std::erase_if(bindings, [&](const GraphicBinding& binding) {
    return std::find(soundIds.begin(), soundIds.end(), binding.parameterId) != soundIds.end();
  });
  return changed;
}

}  // namespace rhv::project
