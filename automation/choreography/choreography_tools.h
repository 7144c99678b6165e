#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "automation/choreography/player.h"
#include "automation/choreography/recorder.h"
#include "automation/results/interface_tool_definitions.h"
#include "automation/results/tool_result.h"
#include "platform/json/json.h"

namespace crl::ui::choreo {

// What the tools reach of the application; every member may be absent.
struct ChoreographyHost {
  Player* player = nullptr;
  std::function<std::shared_ptr<Element>(const std::string& name)> resolveTarget;
  std::function<Rect()> viewport;
  // True before a performance moves the interface (play, seek, step, record), false when it ends.
  std::function<void(bool performing)> setPerforming;
  std::function<void()> requestRepaint;
  std::function<std::shared_ptr<Element>()> rootElement;
  // Without it the process-wide UI test mode decides.
  std::function<bool()> isTestMode;
  Recorder* recorder = nullptr;
  RecorderHooks recorderHooks;
};

// Empty for any other name; otherwise the tool's answer. Every tool but choreo_schema runs only in
// UI test mode, because it moves and overlays the live interface.
std::optional<automation::ToolCallResult> CallChoreographyTool(ChoreographyHost& host,
                                                               std::string_view tool,
                                                               const platform::Json& arguments);

// "name=value" texts split at the first "="; a text without one is a name with an empty value.
PropOverrides ParseProps(const platform::Json& props);

platform::Json PlayerStatusJson(const Player& player);
platform::Json RecorderStatusJson(const Recorder& recorder);
platform::Json CanvasJson(const Plan& plan);

}  // namespace crl::ui::choreo
