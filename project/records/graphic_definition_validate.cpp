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
#include "project/records/graphic_checks.h"
#include "project/records/graphic_definition.h"
#include "project/records/graphic_properties.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

constexpr std::int32_t kMaxCanvasSide = 16384;
constexpr std::size_t kDigestLength = 64;
// A day either way, in ticks.
constexpr std::int64_t kSyncOffsetLimit = 86400LL * 254016000000LL;

bool IsHexDigest(std::string_view text) {
  if (text.size() != kDigestLength) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Allows the empty string; a non-empty one must be an id.
bool IsEmptyOrGraphicId(std::string_view text) {
  return text.empty() || IsGraphicId(text);
}

template <typename Record>
const Record* FirstWithId(const std::vector<Record>& records, std::string_view id) {
  for (const Record& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

bool AllCurvesValid(std::initializer_list<const Curve*> curves) {
  return std::all_of(curves.begin(), curves.end(), [](const Curve* c) { return IsValidCurve(*c); });
}

bool StopsValid(const std::vector<GraphicPaintStop>& stops) {
  return std::all_of(stops.begin(), stops.end(), [](const GraphicPaintStop& stop) {
    return IsValidCurve(stop.offset) && IsValidGraphicColor(stop.color);
  });
}

// A miter limit curve never shows a value below 1.
bool MiterLimitValid(const Curve& curve) {
  if (!IsValidCurve(curve)) return false;
  if (curve.keys.empty()) return curve.constant >= 1.0;
  return std::all_of(curve.keys.begin(), curve.keys.end(),
                     [](const CurveKey& key) { return key.value >= 1.0; });
}

bool FiniteMotion(const TitleMotion& m) {
  for (double v : {m.offsetX, m.offsetY, m.scaleX, m.scaleY, m.rotation, m.skewX, m.skewY,
                   m.opacity, m.colorMix}) {
    if (!std::isfinite(v)) return false;
  }
  return std::isfinite(m.overlap) && m.overlap >= 0.0 && m.overlap <= 1.0 &&
         m.unitDuration >= 0;
}

bool SegmentValid(const TitleSegment& segment) {
  if (segment.begin < 0 || segment.period < 0 || segment.repeat < 0) return false;
  if (segment.end > 0 && segment.end <= segment.begin) return false;
  if (std::any_of(segment.marks.begin(), segment.marks.end(), [](std::int64_t m) { return m < 0; }))
    return false;
  return FiniteMotion(segment.motion);
}

// The rules of one definition in their fixed order; the first broken one ends the check.
class DefinitionRules {
 public:
  DefinitionRules(const GraphicDefinition& definition, std::string* message)
      : def_(definition), message_(message) {}

  bool Run() {
    return Header() && Fonts() && Parameters() && Sounds() && Nodes() && TransformHierarchy() &&
           MediaSlotsDrawn() && Bindings();
  }

 private:
  bool Header() {
    if (def_.id == 0) return FailWith(message_, "A Graphic definition has no project id.");
    if (!IsGraphicId(def_.presetId)) {
      return FailWith(message_, "A Graphic definition has an invalid preset id.");
    }
    if (def_.presetVersion == 0) {
      return FailWith(message_, "A Graphic definition has no preset version.");
    }
    if (!IsHexDigest(def_.sourceHash)) {
      return FailWith(message_, "A Graphic definition has an invalid source hash.");
    }
    if (def_.name.empty()) return FailWith(message_, "A Graphic definition has no name.");
    if (def_.canvasWidth < 1 || def_.canvasWidth > kMaxCanvasSide || def_.canvasHeight < 1 ||
        def_.canvasHeight > kMaxCanvasSide) {
      return FailWith(message_, "A Graphic definition has invalid canvas dimensions.");
    }
    // The intro and outro are parts of the default length; compared without adding them, so
    // that large values cannot overflow.
    if (def_.defaultDuration < 1 || def_.introDuration < 0 || def_.outroDuration < 0 ||
        def_.introDuration > def_.defaultDuration ||
        def_.outroDuration > def_.defaultDuration - def_.introDuration) {
      return FailWith(message_, "A Graphic definition has invalid timing.");
    }
    return true;
  }

  bool Fonts() {
    std::unordered_set<std::string_view> ids;
    for (const GraphicFontAsset& font : def_.fonts) {
      if (!IsGraphicId(font.id) || !ids.insert(font.id).second || font.family.empty() ||
          font.assetPath.empty() || !IsHexDigest(font.sha256) || font.licenseId.empty() ||
          font.copyright.empty() || font.sourceUrl.empty()) {
        return FailWith(message_, "A Graphic definition has an invalid font asset.");
      }
      if (font.supportedScripts.empty()) {
        return FailWith(message_, "A Graphic font does not declare script coverage.");
      }
    }
    return true;
  }

  bool Parameters() {
    std::unordered_set<std::string_view> ids;
    for (const GraphicParameter& p : def_.parameters) {
      if (!IsGraphicId(p.id) || !ids.insert(p.id).second || p.label.empty() ||
          p.defaultValue.type != p.type || !IsValidGraphicParameterValue(p.defaultValue) ||
          !std::isfinite(p.minimum) || !std::isfinite(p.maximum) || p.maximum < p.minimum) {
        return FailWith(message_, "A Graphic definition has an invalid parameter.");
      }
      const GraphicParameterValue& value = p.defaultValue;
      if (p.type == GraphicParameterKind::Number &&
          !CurveWithinRange(value.number, p.minimum, p.maximum)) {
        return FailWith(message_, "A Graphic number parameter default is outside its range.");
      }
      if (p.type == GraphicParameterKind::Point &&
          (!CurveWithinRange(value.x, p.minimum, p.maximum) ||
           !CurveWithinRange(value.y, p.minimum, p.maximum))) {
        return FailWith(message_, "A Graphic point parameter default is outside its range.");
      }
      if (p.type == GraphicParameterKind::Choice &&
          (p.choices.empty() || value.choice < 0 ||
           static_cast<std::size_t>(value.choice) >= p.choices.size())) {
        return FailWith(message_, "A Graphic choice parameter has an invalid default.");
      }
      if (p.type == GraphicParameterKind::Media && value.mediaId != 0) {
        return FailWith(message_,
                             "A Graphic media parameter cannot default to a media item.");
      }
    }
    return true;
  }

  bool IsParameterOfKind(std::string_view id, GraphicParameterKind kind) const {
    const GraphicParameter* parameter = def_.FindParameter(id);
    return parameter != nullptr && parameter->type == kind;
  }

  bool Sounds() {
    std::unordered_set<std::string_view> ids;
    std::int64_t previous = 0;
    for (const GraphicSoundCue& cue : def_.sounds) {
      if (!IsGraphicId(cue.id) || !ids.insert(cue.id).second || cue.name.empty() ||
          !IsEmptyOrGraphicId(cue.soundId)) {
        return FailWith(message_, "A Graphic definition has an invalid sound cue.");
      }
      if (cue.eventTime < 0 || cue.eventTime > def_.defaultDuration) {
        return FailWith(message_,
                             "A Graphic sound cue fires outside the package's own length.");
      }
      if (cue.eventTime < previous) {
        return FailWith(message_, "Graphic sound cues are out of time order.");
      }
      if (!std::isfinite(cue.gainDb) || cue.gainDb < -60.0 || cue.gainDb > 12.0) {
        return FailWith(message_, "A Graphic sound cue has an invalid gain.");
      }
      if (!cue.parameterId.empty() &&
          !IsParameterOfKind(cue.parameterId, GraphicParameterKind::Sound)) {
        return FailWith(message_,
                             "A Graphic sound cue names a parameter that is not a Sound.");
      }
      previous = cue.eventTime;
    }
    return true;
  }

  bool Nodes() {
    std::unordered_set<std::string_view> ids;
    std::unordered_set<std::string_view> groups;
    for (const GraphicNode& node : def_.nodes) {
      if (node.visibleFrom && node.visibleUntil && *node.visibleUntil < *node.visibleFrom) {
        return FailWith(message_, "A Graphic node has a reversed visibility interval.");
      }
      if (!IsGraphicId(node.id) || !ids.insert(node.id).second || node.name.empty() ||
          !IsValidGraphicNodeProperties(node)) {
        return FailWith(message_, "A Graphic definition has an invalid node.");
      }
      if (!node.parentId.empty() && groups.count(node.parentId) == 0) {
        return FailWith(message_, "A Graphic node has an invalid or forward parent.");
      }
      if (node.kind == GraphicNodeKind::Group) groups.insert(node.id);
      if (!NodePayload(node)) return false;
    }
    return true;
  }

  bool NodePayload(const GraphicNode& node) {
    const bool text = node.kind == GraphicNodeKind::Text;
    const bool video = node.kind == GraphicNodeKind::Video;
    if (text) {
      const auto align = static_cast<std::int32_t>(node.align);
      const auto vertical = static_cast<std::int32_t>(node.verticalAlign);
      if (align < 0 || align > 3 || vertical < 0 || vertical > 2) {
        return FailWith(message_, "A Graphic text node has invalid alignment.");
      }
      if (!IsGraphicId(node.fontAssetId) || def_.FindFontAsset(node.fontAssetId) == nullptr) {
        return FailWith(message_, "A Graphic text node has no bundled font.");
      }
    }
    if (!text && node.program) {
      return FailWith(message_, "A Graphic node that is not text carries a unit program.");
    }
    if (node.program && !IsValidTitleUnitProgram(*node.program)) {
      return FailWith(message_, "A Graphic text node has an invalid unit program.");
    }
    if (node.kind == GraphicNodeKind::Path && node.segments.empty()) {
      return FailWith(message_, "A Graphic path has no segments.");
    }
    if (video) {
      if (!IsGraphicId(node.parameterId) ||
          !IsParameterOfKind(node.parameterId, GraphicParameterKind::Media)) {
        return FailWith(message_, "A Graphic video node does not name a Media parameter.");
      }
      if (!drawnSlots_.insert(node.parameterId).second) {
        return FailWith(message_, "Two Graphic video nodes draw the same Media parameter.");
      }
    } else if (!node.parameterId.empty()) {
      return FailWith(message_,
                           "A Graphic node that is not a video slot names a Media parameter.");
    }
    if (node.condition != GraphicNodeCondition::Always) {
      if (!IsGraphicId(node.conditionParameterId) ||
          !IsParameterOfKind(node.conditionParameterId, GraphicParameterKind::Media)) {
        return FailWith(message_,
                             "A conditional Graphic node does not watch a Media parameter.");
      }
    } else if (!node.conditionParameterId.empty()) {
      return FailWith(message_, "A Graphic node names a watched slot but always draws.");
    }
    return true;
  }

  // Transform parents may come later in the list, so the links are followed once every node is
  // known; each chain is walked once, nodes on the current walk marking a cycle.
  bool TransformHierarchy() {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < def_.nodes.size(); ++i)
      index.emplace(def_.nodes[i].id, i);
    enum : std::uint8_t { kUnvisited, kOnPath, kDone };
    std::vector<std::uint8_t> state(def_.nodes.size(), kUnvisited);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < def_.nodes.size(); ++start) {
      path.clear();
      std::size_t at = start;
      bool ok = true;
      while (state[at] != kDone) {
        if (state[at] == kOnPath) {
          ok = FailWith(message_, "A Graphic transform hierarchy contains a cycle.");
          break;
        }
        state[at] = kOnPath;
        path.push_back(at);
        const GraphicNode& node = def_.nodes[at];
        const std::string& parent =
            node.transformParentId.empty() ? node.parentId : node.transformParentId;
        if (parent.empty()) break;
        auto found = index.find(parent);
        if (found == index.end()) {
          ok = FailWith(message_, "A Graphic transform parent is missing.");
          break;
        }
        if (!node.parentId.empty() && !node.transformParentId.empty() &&
            def_.nodes[found->second].parentId != node.parentId) {
          ok = FailWith(message_,
                             "A Graphic transform parent is outside its containment scope.");
          break;
        }
        at = found->second;
      }
      if (!ok) return false;
      for (std::size_t node : path)
        state[node] = kDone;
    }
    return true;
  }

  bool MediaSlotsDrawn() {
    for (const GraphicParameter& parameter : def_.parameters) {
      if (parameter.type == GraphicParameterKind::Media && drawnSlots_.count(parameter.id) == 0) {
        return FailWith(message_, "A Graphic media parameter has no video node to draw it.");
      }
    }
    return true;
  }

  bool Bindings() {
    for (const GraphicBinding& binding : def_.bindings) {
      if (!def_.CheckBinding(binding, message_)) return false;
      if (binding.property != "stroke.miter-limit") continue;
      const GraphicParameter& parameter = *def_.FindParameter(binding.parameterId);
      const double low = binding.scale * parameter.minimum + binding.offset;
      const double high = binding.scale * parameter.maximum + binding.offset;
      if (!std::isfinite(low) || !std::isfinite(high) || std::min(low, high) < 1.0) {
        return FailWith(message_,
                             "A Graphic miter-limit binding can produce a value below 1.");
      }
    }
    return true;
  }

  const GraphicDefinition& def_;
  std::string* message_;
  std::unordered_set<std::string_view> drawnSlots_;
};

}  // namespace

bool IsGraphicId(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_';
  });
}

bool CurveWithinRange(const Curve& curve, double minimum, double maximum) {
  if (!IsValidCurve(curve)) return false;
  if (curve.keys.empty()) return curve.constant >= minimum && curve.constant <= maximum;
  return std::all_of(curve.keys.begin(), curve.keys.end(), [&](const CurveKey& key) {
    return key.value >= minimum && key.value <= maximum;
  });
}

bool IsValidGraphicColor(const GraphicColor& color) {
  return AllCurvesValid({&color.red, &color.green, &color.blue, &color.alpha});
}

bool IsValidGraphicPaint(const GraphicPaint& paint) {
  if (!IsValidGraphicColor(paint.color) ||
      !AllCurvesValid({&paint.opacity, &paint.startX, &paint.startY, &paint.endX, &paint.endY})) {
    return false;
  }
  const bool gradient = paint.kind == GraphicPaintKind::LinearGradient ||
                        paint.kind == GraphicPaintKind::RadialGradient;
  if (gradient && paint.stops.size() < 2) return false;
  return StopsValid(paint.opacityStops) && StopsValid(paint.stops);
}

bool IsValidGraphicNodeProperties(const GraphicNode& node) {
  const GraphicTransform& t = node.transform;
  if (!AllCurvesValid({&t.anchorX, &t.anchorY, &t.positionX, &t.positionY, &t.scaleX, &t.scaleY,
                    &t.rotation, &t.skewX, &t.skewY, &t.skewAxis, &node.opacity})) {
    return false;
  }
  if (!IsValidGraphicPaint(node.fill) || !IsValidGraphicPaint(node.stroke.paint) ||
      !IsValidCurve(node.stroke.width) || !MiterLimitValid(node.stroke.miterLimit) ||
      !IsValidCurve(node.stroke.dashOffset)) {
    return false;
  }
  for (const Curve& dash : node.stroke.dashPattern) {
    if (!IsValidCurve(dash)) return false;
  }
  for (const GraphicFilter& f : node.filters) {
    if (!IsValidGraphicColor(f.color) ||
        !AllCurvesValid({&f.amount, &f.radius, &f.offsetX, &f.offsetY, &f.angle})) {
      return false;
    }
  }
  if (!AllCurvesValid({&node.size, &node.tracking, &node.lineHeight, &node.boxWidth, &node.boxHeight,
                    &node.typewriterDuration, &node.margin, &node.padding, &node.width,
                    &node.height, &node.cornerRadius, &node.startX, &node.startY})) {
    return false;
  }
  return std::all_of(node.segments.begin(), node.segments.end(), [](const GraphicPathSegment& s) {
    return AllCurvesValid(
        {&s.control1X, &s.control1Y, &s.control2X, &s.control2Y, &s.endX, &s.endY});
  });
}

bool IsValidGraphicParameterValue(const GraphicParameterValue& value) {
  const bool inSet = value.sourceIn != kUnsetSourceTime;
  const bool outSet = value.sourceOut != kUnsetSourceTime;
  if ((inSet && value.sourceIn < 0) || (outSet && value.sourceOut < 0)) return false;
  if (inSet && outSet && value.sourceIn >= value.sourceOut) return false;
  if (value.mediaId == 0 && (inSet || outSet)) return false;
  if (!IsValidCurve(value.number) || !IsValidGraphicColor(value.color) || !IsValidCurve(value.x) ||
      !IsValidCurve(value.y)) {
    return false;
  }
  return IsEmptyOrGraphicId(value.sound);
}

bool IsValidTitleUnitProgram(const TitleUnitProgram& program) {
  for (const TitleUnitGroup& group : program) {
    if (!std::isfinite(group.treatment.opacity) || group.treatment.opacity < 0.0) return false;
    for (const TitleTextUnit& span : group.spans) {
      if (span.end <= span.begin) return false;
    }
    if (!std::all_of(group.segments.begin(), group.segments.end(), SegmentValid)) return false;
  }
  return true;
}

const GraphicParameter* GraphicDefinition::FindParameter(std::string_view parameterId) const {
  return FirstWithId(parameters, parameterId);
}

const GraphicFontAsset* GraphicDefinition::FindFontAsset(std::string_view fontId) const {
  return FirstWithId(fonts, fontId);
}

const GraphicNode* GraphicDefinition::FindNode(std::string_view nodeId) const {
  return FirstWithId(nodes, nodeId);
}

const GraphicParameterOverride* GraphicInstance::FindOverride(std::string_view parameterId) const {
  for (const GraphicParameterOverride& entry : overrides) {
    if (entry.parameterId == parameterId) return &entry;
  }
  return nullptr;
}

bool GraphicDefinition::Validate(std::string* message) const {
  return DefinitionRules(*this, message).Run();
}

bool GraphicDefinition::ValidateInstance(const GraphicInstance& instance,
                                         std::string* message) const {
  if (instance.definitionId != id) {
    return FailWith(message, "A Graphic instance references the wrong definition.");
  }
  if (instance.syncOffset < -kSyncOffsetLimit || instance.syncOffset > kSyncOffsetLimit) {
    return FailWith(message, "A Graphic instance has an invalid sync offset.");
  }
  std::unordered_set<std::string_view> seen;
  for (const GraphicParameterOverride& entry : instance.overrides) {
    const GraphicParameter* parameter = FindParameter(entry.parameterId);
    if (parameter == nullptr || !seen.insert(entry.parameterId).second ||
        entry.value.type != parameter->type || !IsValidGraphicParameterValue(entry.value)) {
      return FailWith(message, "A Graphic instance has an invalid parameter override.");
    }
    const GraphicParameterValue& value = entry.value;
    if (parameter->type == GraphicParameterKind::Number &&
        !CurveWithinRange(value.number, parameter->minimum, parameter->maximum)) {
      return FailWith(message, "A Graphic number override is outside its range.");
    }
    if (parameter->type == GraphicParameterKind::Point &&
        (!CurveWithinRange(value.x, parameter->minimum, parameter->maximum) ||
         !CurveWithinRange(value.y, parameter->minimum, parameter->maximum))) {
      return FailWith(message, "A Graphic point override is outside its range.");
    }
    if (parameter->type == GraphicParameterKind::Choice &&
        (value.choice < 0 || static_cast<std::size_t>(value.choice) >= parameter->choices.size())) {
      return FailWith(message, "A Graphic instance has an invalid choice override.");
    }
  }
  return true;
}

bool RemoveGraphicSounds(GraphicDefinition& definition) {
  std::vector<std::string> soundIds;
  for (const GraphicParameter& parameter : definition.parameters) {
    if (parameter.type == GraphicParameterKind::Sound) soundIds.push_back(parameter.id);
  }
  const bool changed = !definition.sounds.empty() || !soundIds.empty();
  definition.sounds.clear();
  std::erase_if(definition.parameters, [](const GraphicParameter& parameter) {
    return parameter.type == GraphicParameterKind::Sound;
  });
  std::erase_if(definition.bindings, [&](const GraphicBinding& binding) {
    return std::find(soundIds.begin(), soundIds.end(), binding.parameterId) != soundIds.end();
  });
  return changed;
}

}  // namespace rhv::project
