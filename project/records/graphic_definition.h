#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "project/animation/curve.h"
#include "project/records/graphic_node.h"
#include "project/records/graphic_paint.h"

namespace rhv::project {

enum class GraphicParameterKind : std::int32_t {
  Text = 0,
  Number = 1,
  Color = 2,
  Toggle = 3,
  Choice = 4,
  Point = 5,
  Sound = 6,
  Media = 7,
};

// "text" for Text and for any number outside the table.
std::string_view GraphicParameterKindName(GraphicParameterKind kind);

// How the design canvas is fitted to the frame.
enum class GraphicFit : std::int32_t { Fit = 0, Stretch = 1 };

enum class GraphicFitAnchor : std::int32_t {
  TopLeft = 0,
  Top = 1,
  TopRight = 2,
  Left = 3,
  Center = 4,
  Right = 5,
  BottomLeft = 6,
  Bottom = 7,
  BottomRight = 8,
};

// Marks an unset source in or out point of a media value.
inline constexpr std::int64_t kUnsetSourceTime = std::numeric_limits<std::int64_t>::min();

// Only the member that matches `type` means anything.
struct GraphicParameterValue {
  GraphicParameterKind type = GraphicParameterKind::Text;
  std::u16string text;
  Curve number;
  GraphicColor color;
  bool toggle = false;
  std::int32_t choice = 0;  // index into the parameter's choices
  Curve x;
  Curve y;
  std::string sound;  // id of a built-in graphic sound
  std::uint64_t mediaId = 0;
  std::int64_t sourceIn = kUnsetSourceTime;  // ticks
  std::int64_t sourceOut = kUnsetSourceTime;
};

struct GraphicFontAsset {
  std::string id;
  std::u16string family;
  std::string assetPath;
  std::string sha256;
  std::string licenseId;
  std::string copyright;
  std::string sourceUrl;
  std::vector<std::string> supportedScripts;  // ISO 15924 tags such as "Latn", "Cyrl"

  // Whether every code point of the text (besides the digits, punctuation, spaces and currency
  // signs every font is assumed to have) lies in one of the declared scripts. On false the
  // error, when given, names the first code point outside them.
  bool DeclaresCoverage(std::u16string_view text, std::string* error) const;
};

// Whether a script tag covers the code point; a tag that is not one of the six known ones, or
// not four bytes long, covers everything.
bool ScriptContains(std::string_view tag, std::uint32_t codePoint);

struct GraphicSoundCue {
  std::string id;
  std::u16string name;
  std::string soundId;         // a sound of the built-in graphic sound catalogue
  std::string parameterId;     // the sound parameter the cue is tied to
  std::int64_t eventTime = 0;  // ticks
  double gainDb = 0.0;
};

struct GraphicParameter {
  std::string id;
  std::u16string label;
  std::u16string group;
  GraphicParameterKind type = GraphicParameterKind::Text;
  GraphicParameterValue defaultValue;
  double minimum = 0.0;
  double maximum = 1.0;
  bool keyframable = false;
  std::vector<std::u16string> choices;  // the options of a choice parameter
  std::u16string detail;
};

// Links a parameter to a property of a node, with the scale and offset applied on the way.
struct GraphicBinding {
  std::string parameterId;
  std::string nodeId;
  std::string property;
  double scale = 1.0;
  double offset = 0.0;
};

struct GraphicParameterOverride {
  std::string parameterId;
  GraphicParameterValue value;
};

// What a graphic clip shows: a definition of the project and its own parameter values.
struct GraphicInstance {
  std::uint64_t definitionId = 0;
  std::vector<GraphicParameterOverride> overrides;
  std::int64_t syncOffset = 0;  // ticks, within plus or minus a day

  // The first override of the parameter, compared byte for byte; null when there is none.
  const GraphicParameterOverride* FindOverride(std::string_view parameterId) const;
};

// The project's own snapshot of a graphic package.
struct GraphicDefinition {
  std::uint64_t id = 0;
  std::string presetId;
  std::uint32_t presetVersion = 1;
  std::string sourceHash;
  std::u16string name;
  std::u16string category;
  std::int32_t canvasWidth = 1920;
  std::int32_t canvasHeight = 1080;
  GraphicFit fit = GraphicFit::Fit;
  GraphicFitAnchor fitAnchor = GraphicFitAnchor::Center;
  std::int64_t defaultDuration = 0;  // ticks
  std::int64_t introDuration = 0;
  std::int64_t outroDuration = 0;
  std::vector<GraphicFontAsset> fonts;
  std::vector<GraphicSoundCue> sounds;
  std::vector<GraphicParameter> parameters;
  std::vector<GraphicBinding> bindings;
  std::vector<GraphicNode> nodes;  // a node's parent comes before it
  std::u16string description;

  // The first record with exactly that id (no trimming, no case folding), or null.
  const GraphicParameter* FindParameter(std::string_view parameterId) const;
  const GraphicFontAsset* FindFontAsset(std::string_view fontId) const;
  const GraphicNode* FindNode(std::string_view nodeId) const;

  // The whole-definition check, its rules in a fixed order: the first broken one ends it and
  // its sentence (when a message is given) replaces the message.
  bool Validate(std::string* message = nullptr) const;
  // Whether a clip's instance belongs to this definition and its overrides fit the
  // parameters; the same way.
  bool ValidateInstance(const GraphicInstance& instance, std::string* message = nullptr) const;
  // Whether one binding is well formed against this definition: its parameter and node exist,
  // its property suits the parameter's kind and the node's, and only numeric bindings scale
  // or offset their values.
  bool CheckBinding(const GraphicBinding& binding, std::string* error) const;
};

// Drops every sound cue, every parameter of kind Sound and the bindings of those parameters,
// keeping the order of the rest. True when the definition had a cue or a sound parameter.
bool RemoveGraphicSounds(GraphicDefinition& definition);

}  // namespace rhv::project
