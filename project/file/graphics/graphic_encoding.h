#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "project/model/project.h"
#include "project/records/graphic_definition.h"
#include "project/records/graphic_node.h"
#include "project/records/graphic_paint.h"

namespace rhv::project {

// The graphic records of the project file: the definitions a project carries for its graphic
// clips, their nodes, paints and colours, parameter values and a clip's instance. Every reader
// starts from the record's defaults and either replaces the output whole or fails with one
// sentence, leaving it as it was; a null output fails like a value that is not an object.

crl::platform::Json WriteGraphicColor(const GraphicColor& color);
bool ReadGraphicColor(const crl::platform::Json& value, GraphicColor* out,
                      std::string* message = nullptr);
crl::platform::Json WriteGraphicPaint(const GraphicPaint& paint);
bool ReadGraphicPaint(const crl::platform::Json& value, GraphicPaint* out,
                      std::string* message = nullptr);

crl::platform::Json WriteGraphicTransform(const GraphicTransform& transform);
bool ReadGraphicTransform(const crl::platform::Json& value, GraphicTransform* out,
                          std::string* message = nullptr);
crl::platform::Json WriteGraphicStroke(const GraphicStroke& stroke);
bool ReadGraphicStroke(const crl::platform::Json& value, GraphicStroke* out,
                       std::string* message = nullptr);
crl::platform::Json WriteGraphicFilter(const GraphicFilter& filter);
bool ReadGraphicFilter(const crl::platform::Json& value, GraphicFilter* out,
                       std::string* message = nullptr);
// Only the payload of the node's kind is written and read.
crl::platform::Json WriteGraphicNode(const GraphicNode& node);
bool ReadGraphicNode(const crl::platform::Json& value, GraphicNode* out,
                     std::string* message = nullptr);

crl::platform::Json WriteGraphicParameterValue(const GraphicParameterValue& value);
bool ReadGraphicParameterValue(const crl::platform::Json& value, GraphicParameterValue* out,
                               std::string* message = nullptr);
crl::platform::Json WriteGraphicInstance(const GraphicInstance& instance);
// Does not look the definition up: matching the overrides against it belongs to
// GraphicDefinition::ValidateInstance.
bool ReadGraphicInstance(const crl::platform::Json& value, GraphicInstance* out,
                         std::string* message = nullptr);
crl::platform::Json WriteGraphicDefinition(const GraphicDefinition& definition);
// The definition must pass its own Validate; on success the project's id counter is raised to
// the definition's id.
bool ReadGraphicDefinition(const crl::platform::Json& value, GraphicDefinition* out,
                           Project* project, std::string* message = nullptr);

// File names of the graphic enumerations. A value outside a table writes the fallback name:
// "fit", "center", "none" (paint kind).
std::string_view GraphicFitName(GraphicFit fit);
std::string_view GraphicFitAnchorName(GraphicFitAnchor anchor);
std::string_view GraphicPaintKindName(GraphicPaintKind kind);
// Exact, case-sensitive; false leaves the output untouched.
bool ParseGraphicParameterKind(std::string_view text, GraphicParameterKind* out);
bool ParseGraphicFit(std::string_view text, GraphicFit* out);
bool ParseGraphicFitAnchor(std::string_view text, GraphicFitAnchor* out);

}  // namespace rhv::project
