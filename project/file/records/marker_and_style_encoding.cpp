#include <algorithm>
#include <array>
#include <utility>

#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/caption_styles/caption_vocabulary.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/records/record_encoding.h"
#include "project/file/titles/title_encoding.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kAnchorNames{"bottom", "top", "lowerThird", "custom"};
constexpr std::int64_t kDefaultRunWords = 4;

bool IsGiven(const Json& value) {
  return value.Kind() != JsonKind::kNull;
}

bool IsDefaultHighlight(const CaptionHighlight& highlight) {
  const CaptionHighlight defaults;
  return highlight.enabled == defaults.enabled && highlight.spokenFill == defaults.spokenFill &&
         highlight.saidFill == defaults.saidFill &&
         highlight.comingOpacity == defaults.comingOpacity &&
         highlight.spokenScale == defaults.spokenScale && highlight.attack == defaults.attack;
}

Json PlacementObject(const CaptionPlacement& placement) {
  Json object = Json::MakeObject();
  object.Set("anchor", std::string(NameOfValue(kAnchorNames, placement.anchor, 0)));
  object.Set("marginFraction", placement.marginFraction);
  object.Set("widthFraction", placement.widthFraction);
  object.Set("heightFraction", placement.heightFraction);
  object.Set("customX", placement.customX);
  object.Set("customY", placement.customY);
  if (placement.sideMarginFraction >= 0.0)
    object.Set("sideMarginFraction", placement.sideMarginFraction);
  return object;
}

Json HighlightObject(const CaptionHighlight& highlight) {
  Json object = Json::MakeObject();
  object.Set("enabled", highlight.enabled);
  object.Set("spokenFill", WriteColor(highlight.spokenFill));
  object.Set("saidFill", WriteColor(highlight.saidFill));
  object.Set("comingOpacity", highlight.comingOpacity);
  object.Set("spokenScale", highlight.spokenScale);
  object.Set("attack", highlight.attack);
  return object;
}

bool ReadPlacement(const Json& value, CaptionPlacement& placement, std::string* message) {
  if (!IsGiven(value)) return true;
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "A caption style placement must be an object.");
  if (!ParseName(value.Member("anchor").StringOr("bottom"), kAnchorNames, &placement.anchor))
    return FailWith(message, "A caption style has an unknown placement anchor.");
  placement.marginFraction = value.Member("marginFraction").DoubleOr(placement.marginFraction);
  placement.widthFraction = value.Member("widthFraction").DoubleOr(placement.widthFraction);
  placement.heightFraction = value.Member("heightFraction").DoubleOr(placement.heightFraction);
  placement.customX = value.Member("customX").DoubleOr(placement.customX);
  placement.customY = value.Member("customY").DoubleOr(placement.customY);
  placement.sideMarginFraction =
      value.Member("sideMarginFraction").DoubleOr(placement.sideMarginFraction);
  return true;
}

bool ReadHighlight(const Json& value, CaptionHighlight& highlight, std::string* message) {
  if (!IsGiven(value)) return true;
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "A caption style highlight must be an object.");
  highlight.enabled = value.Member("enabled").BoolOr(false);
  if (value.Contains("spokenFill") &&
      !ReadColor(value.Member("spokenFill"), &highlight.spokenFill, message))
    return false;
  if (value.Contains("saidFill") &&
      !ReadColor(value.Member("saidFill"), &highlight.saidFill, message))
    return false;
  highlight.comingOpacity = std::clamp(value.Member("comingOpacity").DoubleOr(1.0), 0.0, 1.0);
  highlight.spokenScale = std::clamp(value.Member("spokenScale").DoubleOr(1.0), 0.01, 10.0);
  highlight.attack = std::max<std::int64_t>(value.Member("attack").IntOr(21168000000), 0);
  return true;
}

}  // namespace

Json WriteMarker(const Marker& marker) {
  Json object = Json::MakeObject();
  object.Set("id", marker.id);
  object.Set("time", marker.time);
  object.Set("duration", marker.duration);
  object.Set("name", Json(marker.name));
  object.Set("comment", Json(marker.comment));
  object.Set("color", static_cast<std::int64_t>(marker.color));
  if (marker.kind == MarkerKind::Beat) object.Set("kind", "beat");
  return object;
}

bool ReadMarker(const Json& value, Marker* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a marker object.");
  Marker marker;
  if (IsGiven(value.Member("id")) &&
      !ReadProjectId(value.Member("id"), "marker", &marker.id, message))
    return false;
  marker.time = value.Member("time").IntOr(0);
  marker.duration = value.Member("duration").IntOr(0);
  marker.name = value.Member("name").WideStringOr(std::u16string());
  marker.comment = value.Member("comment").WideStringOr(std::u16string());
  marker.color = static_cast<std::int32_t>(value.Member("color").IntOr(0));
  marker.kind = value.Member("kind").StringOr(std::string()) == "beat" ? MarkerKind::Beat
                                                                       : MarkerKind::Editorial;
  if (marker.time < 0 || marker.duration < 0)
    return FailWith(message, "A marker contains an invalid time range.");
  *out = std::move(marker);
  return true;
}

Json WriteCaptionStyle(const CaptionStyle& style) {
  Json object = Json::MakeObject();
  object.Set("id", style.id);
  object.Set("name", Json(style.name));
  object.Set("look", WriteTitleText(style.look));
  object.Set("fontSizeFraction", style.fontSizeFraction);
  object.Set("opacity", style.opacity);
  object.Set("placement", PlacementObject(style.placement));
  if (!IsDefaultHighlight(style.highlight))
    object.Set("highlight", HighlightObject(style.highlight));
  if (style.window != CaptionWindow::Line)
    object.Set("window", std::string(CaptionWindowKey(style.window)));
  if (style.runWords != kDefaultRunWords)
    object.Set("runWords", static_cast<std::int64_t>(style.runWords));
  if (style.textCase != CaptionCasing::AsWritten)
    object.Set("textCase", std::string(CaptionCasingKey(style.textCase)));
  return object;
}

bool ReadCaptionStyle(const Json& value, CaptionStyle* out, Project* project,
                      std::string* message) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a caption style object.");
  CaptionStyle style;
  if (!ReadProjectId(value.Member("id"), "caption style", &style.id, message)) return false;
  if (style.id == 0) return FailWith(message, "A caption style has no id.");
  style.name = value.Member("name").WideStringOr(std::u16string());
  if (!ReadTitleText(value.Member("look"), &style.look, message)) return false;
  style.fontSizeFraction = value.Member("fontSizeFraction").DoubleOr(style.fontSizeFraction);
  style.opacity = value.Member("opacity").DoubleOr(style.opacity);
  if (!ReadPlacement(value.Member("placement"), style.placement, message) ||
      !ReadHighlight(value.Member("highlight"), style.highlight, message))
    return false;
  if (value.Contains("window") &&
      !ParseCaptionWindow(value.Member("window").StringOr(std::string()), &style.window))
    return FailWith(message, "A caption style has an unknown window.");
  if (value.Contains("runWords"))
    style.runWords = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value.Member("runWords").IntOr(4), 2, 8));
  if (value.Contains("textCase") &&
      !ParseCaptionCasing(value.Member("textCase").StringOr(std::string()), &style.textCase))
    return FailWith(message, "A caption style has an unknown text case.");
  NormalizeCaptionStyle(&style);
  style.builtIn = false;
  project->AdoptId(style.id);
  *out = std::move(style);
  return true;
}

}  // namespace rhv::project
