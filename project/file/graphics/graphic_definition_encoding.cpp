#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "project/file/graphics/graphic_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 8> kParameterKindNames{"text",   "number", "color", "toggle",
                                                              "choice", "point",  "sound", "media"};
constexpr std::array<std::string_view, 2> kFitNames{"fit", "stretch"};
constexpr std::array<std::string_view, 9> kFitAnchorNames{"top-left",    "top",    "top-right",
                                                          "left",        "center", "right",
                                                          "bottom-left", "bottom", "bottom-right"};

constexpr std::int64_t kMaxCanvasSide = 16384;

Json TextArray(const std::vector<std::string>& texts) {
  Json array = Json::MakeArray();
  for (const std::string& text : texts)
    array.Append(text);
  return array;
}

Json WideTextArray(const std::vector<std::u16string>& texts) {
  Json array = Json::MakeArray();
  for (const std::u16string& text : texts)
    array.Append(Json(text));
  return array;
}

bool ReadFonts(const Json& list, std::vector<GraphicFontAsset>& fonts, std::string* message) {
  for (const Json& item : list.ArrayItems()) {
    const Json& scripts = item.Member("supportedScripts");
    if (item.Kind() != JsonKind::kObject || scripts.Kind() != JsonKind::kArray)
      return FailWith(message, "A Graphic font asset is invalid.");
    GraphicFontAsset font;
    font.id = item.Member("id").StringOr(std::string());
    font.family = item.Member("family").WideStringOr(std::u16string());
    font.assetPath = item.Member("assetPath").StringOr(std::string());
    font.sha256 = item.Member("sha256").StringOr(std::string());
    font.licenseId = item.Member("licenseId").StringOr(std::string());
    font.copyright = item.Member("copyright").StringOr(std::string());
    font.sourceUrl = item.Member("sourceUrl").StringOr(std::string());
    for (const Json& script : scripts.ArrayItems())
      font.supportedScripts.push_back(script.StringOr(std::string()));
    fonts.push_back(std::move(font));
  }
  return true;
}

bool ReadSounds(const Json& list, std::vector<GraphicSoundCue>& sounds, std::string* message) {
  for (const Json& item : list.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A Graphic sound cue is invalid.");
    GraphicSoundCue cue;
    cue.id = item.Member("id").StringOr(std::string());
    cue.name = item.Member("name").WideStringOr(std::u16string());
    cue.soundId = item.Member("soundId").StringOr(std::string());
    cue.parameterId = item.Member("parameterId").StringOr(std::string());
    cue.eventTime = item.Member("eventTime").IntOr(0);
    cue.gainDb = item.Member("gainDb").DoubleOr(0.0);
    sounds.push_back(std::move(cue));
  }
  return true;
}

bool ReadParameters(const Json& list, std::vector<GraphicParameter>& parameters,
                    std::string* message) {
  for (const Json& item : list.ArrayItems()) {
    const Json& choices = item.Member("choices");
    if (item.Kind() != JsonKind::kObject || choices.Kind() != JsonKind::kArray)
      return FailWith(message, "A Graphic parameter definition is invalid.");
    GraphicParameter parameter;
    parameter.id = item.Member("id").StringOr(std::string());
    parameter.label = item.Member("label").WideStringOr(std::u16string());
    parameter.detail = item.Member("detail").WideStringOr(std::u16string());
    parameter.group = item.Member("group").WideStringOr(std::u16string());
    if (!ParseGraphicParameterKind(item.Member("type").StringOr(std::string()), &parameter.type))
      return FailWith(message, "A Graphic parameter definition has an unknown type.");
    if (!ReadGraphicParameterValue(item.Member("defaultValue"), &parameter.defaultValue, message))
      return false;
    parameter.minimum = item.Member("minimum").DoubleOr(0.0);
    parameter.maximum = item.Member("maximum").DoubleOr(1.0);
    parameter.keyframable = item.Member("keyframable").BoolOr(false);
    for (const Json& choice : choices.ArrayItems())
      parameter.choices.push_back(choice.WideStringOr(std::u16string()));
    parameters.push_back(std::move(parameter));
  }
  return true;
}

bool ReadBindings(const Json& list, std::vector<GraphicBinding>& bindings, std::string* message) {
  for (const Json& item : list.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A Graphic parameter binding is invalid.");
    GraphicBinding binding;
    binding.parameterId = item.Member("parameterId").StringOr(std::string());
    binding.nodeId = item.Member("nodeId").StringOr(std::string());
    binding.property = item.Member("property").StringOr(std::string());
    binding.scale = item.Member("scale").DoubleOr(1.0);
    binding.offset = item.Member("offset").DoubleOr(0.0);
    bindings.push_back(std::move(binding));
  }
  return true;
}

}  // namespace

std::string_view GraphicFitName(GraphicFit fit) {
  return fit == GraphicFit::Stretch ? "stretch" : "fit";
}

std::string_view GraphicFitAnchorName(GraphicFitAnchor anchor) {
  return NameOfValue(kFitAnchorNames, anchor, 4);
}

bool ParseGraphicParameterKind(std::string_view text, GraphicParameterKind* out) {
  return ParseName(text, kParameterKindNames, out);
}

bool ParseGraphicFit(std::string_view text, GraphicFit* out) {
  return ParseName(text, kFitNames, out);
}

bool ParseGraphicFitAnchor(std::string_view text, GraphicFitAnchor* out) {
  return ParseName(text, kFitAnchorNames, out);
}

Json WriteGraphicParameterValue(const GraphicParameterValue& value) {
  Json object = Json::MakeObject();
  object.Set("type", std::string(GraphicParameterKindName(value.type)));
  switch (value.type) {
    case GraphicParameterKind::Number:
      object.Set("number", WriteCurve(value.number));
      break;
    case GraphicParameterKind::Color:
      object.Set("color", WriteGraphicColor(value.color));
      break;
    case GraphicParameterKind::Toggle:
      object.Set("toggle", value.toggle);
      break;
    case GraphicParameterKind::Choice:
      object.Set("choice", static_cast<std::int64_t>(value.choice));
      break;
    case GraphicParameterKind::Point:
      object.Set("x", WriteCurve(value.x));
      object.Set("y", WriteCurve(value.y));
      break;
    case GraphicParameterKind::Sound:
      object.Set("sound", value.sound);
      break;
    case GraphicParameterKind::Media:
      object.Set("mediaId", value.mediaId);
      if (value.sourceIn != kUnsetSourceTime) object.Set("sourceIn", value.sourceIn);
      if (value.sourceOut != kUnsetSourceTime) object.Set("sourceOut", value.sourceOut);
      break;
    default:  // text, and any number outside the table, which is written as text
      object.Set("text", Json(value.text));
      break;
  }
  return object;
}

bool ReadGraphicParameterValue(const Json& value, GraphicParameterValue* out,
                               std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic parameter value object.");
  GraphicParameterValue read;
  if (!ParseGraphicParameterKind(value.Member("type").StringOr(std::string()), &read.type))
    return FailWith(message, "A Graphic parameter value has an invalid type.");
  switch (read.type) {
    case GraphicParameterKind::Text:
      read.text = value.Member("text").WideStringOr(std::u16string());
      break;
    case GraphicParameterKind::Number:
      if (!ReadCurve(value.Member("number"), &read.number, message)) return false;
      break;
    case GraphicParameterKind::Color:
      if (!ReadGraphicColor(value.Member("color"), &read.color, message)) return false;
      break;
    case GraphicParameterKind::Toggle:
      read.toggle = value.Member("toggle").BoolOr(false);
      break;
    case GraphicParameterKind::Choice:
      // An index into the choices: its low 32 bits, as the record holds it.
      read.choice = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.Member("choice").IntOr(0))));
      break;
    case GraphicParameterKind::Point:
      if (!ReadCurveMembers(value, {{"x", &read.x}, {"y", &read.y}}, message)) return false;
      break;
    case GraphicParameterKind::Sound:
      read.sound = value.Member("sound").StringOr(std::string());
      break;
    case GraphicParameterKind::Media:
      read.mediaId = static_cast<std::uint64_t>(value.Member("mediaId").IntOr(0));
      if (value.Contains("sourceIn"))
        read.sourceIn = value.Member("sourceIn").IntOr(kUnsetSourceTime);
      if (value.Contains("sourceOut"))
        read.sourceOut = value.Member("sourceOut").IntOr(kUnsetSourceTime);
      break;
  }
  *out = std::move(read);
  return true;
}

Json WriteGraphicInstance(const GraphicInstance& instance) {
  Json object = Json::MakeObject();
  object.Set("definitionId", instance.definitionId);
  object.Set("syncOffset", instance.syncOffset);
  Json overrides = Json::MakeArray();
  for (const GraphicParameterOverride& item : instance.overrides) {
    Json entry = Json::MakeObject();
    entry.Set("parameterId", item.parameterId);
    entry.Set("value", WriteGraphicParameterValue(item.value));
    overrides.Append(std::move(entry));
  }
  object.Set("overrides", std::move(overrides));
  return object;
}

bool ReadGraphicInstance(const Json& value, GraphicInstance* out, std::string* message) {
  const Json& overrides = value.Member("overrides");
  if (out == nullptr || value.Kind() != JsonKind::kObject || overrides.Kind() != JsonKind::kArray)
    return FailWith(message, "Expected a Graphic instance object.");
  GraphicInstance instance;
  if (!ReadProjectId(value.Member("definitionId"), "Graphic clip", &instance.definitionId, message))
    return false;
  instance.syncOffset = value.Member("syncOffset").IntOr(0);
  for (const Json& item : overrides.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A Graphic parameter override is invalid.");
    GraphicParameterOverride entry;
    entry.parameterId = item.Member("parameterId").StringOr(std::string());
    if (!ReadGraphicParameterValue(item.Member("value"), &entry.value, message)) return false;
    instance.overrides.push_back(std::move(entry));
  }
  *out = std::move(instance);
  return true;
}

Json WriteGraphicDefinition(const GraphicDefinition& definition) {
  Json object = Json::MakeObject();
  object.Set("id", definition.id);
  object.Set("presetId", definition.presetId);
  object.Set("presetVersion", static_cast<std::int64_t>(definition.presetVersion));
  object.Set("sourceHash", definition.sourceHash);
  object.Set("name", Json(definition.name));
  if (!definition.description.empty()) object.Set("description", Json(definition.description));
  object.Set("category", Json(definition.category));
  object.Set("canvasWidth", static_cast<std::int64_t>(definition.canvasWidth));
  object.Set("canvasHeight", static_cast<std::int64_t>(definition.canvasHeight));
  object.Set("fit", std::string(GraphicFitName(definition.fit)));
  object.Set("fitAnchor", std::string(GraphicFitAnchorName(definition.fitAnchor)));
  object.Set("defaultDuration", definition.defaultDuration);
  object.Set("introDuration", definition.introDuration);
  object.Set("outroDuration", definition.outroDuration);
  Json fonts = Json::MakeArray();
  for (const GraphicFontAsset& font : definition.fonts) {
    Json item = Json::MakeObject();
    item.Set("id", font.id);
    item.Set("family", Json(font.family));
    item.Set("assetPath", font.assetPath);
    item.Set("sha256", font.sha256);
    item.Set("licenseId", font.licenseId);
    item.Set("copyright", font.copyright);
    item.Set("sourceUrl", font.sourceUrl);
    item.Set("supportedScripts", TextArray(font.supportedScripts));
    fonts.Append(std::move(item));
  }
  object.Set("fonts", std::move(fonts));
  Json sounds = Json::MakeArray();
  for (const GraphicSoundCue& cue : definition.sounds) {
    Json item = Json::MakeObject();
    item.Set("id", cue.id);
    item.Set("name", Json(cue.name));
    item.Set("soundId", cue.soundId);
    item.Set("parameterId", cue.parameterId);
    item.Set("eventTime", cue.eventTime);
    item.Set("gainDb", cue.gainDb);
    sounds.Append(std::move(item));
  }
  object.Set("sounds", std::move(sounds));
  Json parameters = Json::MakeArray();
  for (const GraphicParameter& parameter : definition.parameters) {
    Json item = Json::MakeObject();
    item.Set("id", parameter.id);
    item.Set("label", Json(parameter.label));
    if (!parameter.detail.empty()) item.Set("detail", Json(parameter.detail));
    item.Set("group", Json(parameter.group));
    item.Set("type", std::string(GraphicParameterKindName(parameter.type)));
    item.Set("defaultValue", WriteGraphicParameterValue(parameter.defaultValue));
    item.Set("minimum", parameter.minimum);
    item.Set("maximum", parameter.maximum);
    item.Set("keyframable", parameter.keyframable);
    item.Set("choices", WideTextArray(parameter.choices));
    parameters.Append(std::move(item));
  }
  object.Set("parameters", std::move(parameters));
  Json bindings = Json::MakeArray();
  for (const GraphicBinding& binding : definition.bindings) {
    Json item = Json::MakeObject();
    item.Set("parameterId", binding.parameterId);
    item.Set("nodeId", binding.nodeId);
    item.Set("property", binding.property);
    item.Set("scale", binding.scale);
    item.Set("offset", binding.offset);
    bindings.Append(std::move(item));
  }
  object.Set("bindings", std::move(bindings));
  Json nodes = Json::MakeArray();
  for (const GraphicNode& node : definition.nodes)
    nodes.Append(WriteGraphicNode(node));
  object.Set("nodes", std::move(nodes));
  return object;
}

bool ReadGraphicDefinition(const Json& value, GraphicDefinition* out, Project* project,
                           std::string* message) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic definition object.");
  GraphicDefinition definition;
  if (!ReadProjectId(value.Member("id"), "Graphic definition", &definition.id, message))
    return false;
  definition.presetId = value.Member("presetId").StringOr(std::string());
  const auto presetVersion = static_cast<std::uint64_t>(value.Member("presetVersion").IntOr(0));
  if (presetVersion > 4294967295u) {
    return FailWith(message,
                    "A Graphic definition has a preset version outside the range a project can "
                    "hold.");
  }
  definition.presetVersion = static_cast<std::uint32_t>(presetVersion);
  definition.sourceHash = value.Member("sourceHash").StringOr(std::string());
  definition.name = value.Member("name").WideStringOr(std::u16string());
  definition.description = value.Member("description").WideStringOr(std::u16string());
  definition.category = value.Member("category").WideStringOr(std::u16string());
  const std::int64_t width = value.Member("canvasWidth").IntOr(0);
  const std::int64_t height = value.Member("canvasHeight").IntOr(0);
  if (width < 1 || width > kMaxCanvasSide || height < 1 || height > kMaxCanvasSide)
    return FailWith(message, "A Graphic definition has invalid canvas dimensions.");
  definition.canvasWidth = static_cast<std::int32_t>(width);
  definition.canvasHeight = static_cast<std::int32_t>(height);
  if (value.Member("fit").Kind() == JsonKind::kString)
    ParseGraphicFit(value.Member("fit").StringOr(std::string()), &definition.fit);
  if (value.Member("fitAnchor").Kind() == JsonKind::kString)
    ParseGraphicFitAnchor(value.Member("fitAnchor").StringOr(std::string()), &definition.fitAnchor);
  definition.defaultDuration = value.Member("defaultDuration").IntOr(0);
  definition.introDuration = value.Member("introDuration").IntOr(0);
  definition.outroDuration = value.Member("outroDuration").IntOr(0);
  const Json& fonts = value.Member("fonts");
  const Json& parameters = value.Member("parameters");
  const Json& bindings = value.Member("bindings");
  const Json& nodes = value.Member("nodes");
  if (fonts.Kind() != JsonKind::kArray || parameters.Kind() != JsonKind::kArray ||
      bindings.Kind() != JsonKind::kArray || nodes.Kind() != JsonKind::kArray)
    return FailWith(message, "A Graphic definition is missing a required collection.");
  if (!ReadFonts(fonts, definition.fonts, message) ||
      !ReadSounds(value.Member("sounds"), definition.sounds, message) ||
      !ReadParameters(parameters, definition.parameters, message) ||
      !ReadBindings(bindings, definition.bindings, message))
    return false;
  definition.nodes.reserve(nodes.Size());
  for (const Json& item : nodes.ArrayItems()) {
    GraphicNode node;
    if (!ReadGraphicNode(item, &node, message)) return false;
    definition.nodes.push_back(std::move(node));
  }
  if (!definition.Validate(message)) return false;
  project->AdoptId(definition.id);
  *out = std::move(definition);
  return true;
}

}  // namespace rhv::project
