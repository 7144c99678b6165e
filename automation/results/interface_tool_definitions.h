#pragma once

#include <string_view>
#include <vector>

#include "automation/results/tool_definition.h"
#include "platform/json/json.h"

// The catalogue entries of the tools that drive and inspect the interface. They sit below the
// interface so that rhv-cli lists them without linking it; the tools themselves run in the editor.
namespace crl::ui::choreo {

// The eleven choreography and interface tools, in catalogue order.
std::vector<automation::ToolDefinition> ChoreographyToolDefinitions();
bool IsChoreographyTool(std::string_view name);

}  // namespace crl::ui::choreo

namespace crl::automation {

// Desktop environment inspection: no such tools in this build.
std::vector<ToolDefinition> DesktopToolDefinitions(const void* ignored = nullptr);
bool IsDesktopStateTool(std::string_view name);
// The answer of "desktop_state" when it is called directly.
platform::Json DesktopStateJson();

}  // namespace crl::automation
