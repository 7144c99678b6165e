#include "automation/results/interface_tool_definitions.h"

#include <array>

#include "automation/schema/tool_schema.h"

namespace crl::ui::choreo {
namespace {

using automation::ToolDefinition;
using platform::Json;

constexpr std::array<std::string_view, 11> kToolNames = {
    "choreo_schema", "choreo_load",   "choreo_play",   "choreo_pause", "choreo_seek", "choreo_step",
    "choreo_stop",   "choreo_status", "choreo_record", "ui_find",      "ui_tree"};

ToolDefinition Entry(std::string name, std::string title, std::string description, bool readOnly,
                     Json schema) {
  ToolDefinition tool;
  tool.readOnlyHint = true;
  tool.idempotentHint = true;
  tool.name = std::move(name);
  tool.title = std::move(title);
  tool.description = std::move(description);
  tool.inputSchema = std::move(schema);
  tool.readOnlyHint = readOnly;
  return tool;
}

Json Props(std::string_view description) {
  return automation::ArraySchema(automation::StringSchema("name=value"), 0, {}, false, description);
}

}  // namespace

std::vector<ToolDefinition> ChoreographyToolDefinitions() {
  using namespace automation;  // NOLINT: the schema builders, within this function only
  std::vector<ToolDefinition> tools;
  tools.push_back(Entry("choreo_schema", "Choreography Schema",
                        "The verbs, channels, easings, presets, and placement rules a choreography "
                        "file may use. Read this before writing one.",
                        true, NoArgumentsSchema()));
  Json load = Json::MakeObject();
  load.Set("path", StringSchema("Path to a .choreo.json file."));
  load.Set("props", Props("Values the file's own placeholders take, each written name=value. This "
                          "is what renders one file once per theme."));
  tools.push_back(
      Entry("choreo_load", "Load Choreography",
            "Reads a choreography file, resolves every target against the running "
            "interface, and reports its length and what it will move. Refuses and names "
            "the targets it could not find.",
            false, ObjectSchema(load, {"path"})));
  Json play = Json::MakeObject();
  play.Set("from_seconds", NumberSchema(0, {},
                                        "Where to start, in seconds from the file's own "
                                        "beginning. Without it, play continues from where "
                                        "the choreography already is."));
  tools.push_back(Entry("choreo_play", "Play Choreography",
                        "Plays the loaded choreography on the wall clock, for looking at it. A "
                        "recording uses choreo_record instead, which steps a fixed clock.",
                        false, ObjectSchema(play)));
  tools.push_back(Entry("choreo_pause", "Pause Choreography",
                        "Stops advancing without putting the interface back.", false,
                        NoArgumentsSchema()));
  Json seek = Json::MakeObject();
  seek.Set("seconds",
           NumberSchema(0, {}, "Where to move to, in seconds from the file's own beginning."));
  seek.Set("frame", IntegerSchema(0, {},
                                  "Where to move to, in whole frames of the file's own rate. "
                                  "Give this or seconds, not both."));
  tools.push_back(
      Entry("choreo_seek", "Seek Choreography",
            "Moves to a position and re-applies what is drawn there. Does not re-run the "
            "cues that changed the application, and reports how many it passed over.",
            false, ObjectSchema(seek)));
  Json step = Json::MakeObject();
  step.Set("frames", IntegerSchema(-100000, 100000,
                                   "How far to advance, in whole frames of the "
                                   "file's own rate. Negative steps back."));
  tools.push_back(Entry("choreo_step", "Step Choreography",
                        "Advances by whole frames of the file's own rate.", false,
                        ObjectSchema(step)));
  tools.push_back(Entry("choreo_stop", "Stop Choreography",
                        "Ends the performance and puts the interface back exactly as it was: every "
                        "lifted panel returned, the scrim cleared, the camera reset.",
                        false, NoArgumentsSchema()));
  tools.push_back(Entry("choreo_status", "Choreography Status",
                        "Where the performance is, what it is holding up, and what went wrong.",
                        true, NoArgumentsSchema()));
  Json record = Json::MakeObject();
  record.Set("path",
             StringSchema("Choreography file to record. Omit to record the one already loaded."));
  record.Set("props", Props("Values the file's own placeholders take, each written name=value."));
  record.Set("out_dir", StringSchema("A folder for the png sink, or the pipe or file path for the "
                                     "pipe sink."));
  record.Set("sink",
             EnumSchema({"png", "pipe"},
                        "png writes NNNNN.png into out_dir. pipe writes tightly packed BGRA "
                        "for an encoder reading -f rawvideo -pix_fmt bgra."));
  record.Set("scale", NumberSchema(0.5, 4.0,
                                   "Interface scale to record at, so a take can be larger "
                                   "than the display. Without it, the file's own canvas "
                                   "scale is used."));
  record.Set("samples", IntegerSchema(1, 32,
                                      "Sub-frames averaged across the shutter, which is what "
                                      "makes motion blur. Without it, the file's own count "
                                      "is used, and it is ignored when the file's shutter is "
                                      "zero."));
  record.Set("settle_ticks", IntegerSchema(0, 600,
                                           "How long one frame may wait for the application "
                                           "before it is captured anyway and counted late. "
                                           "Settle ticks advance no motion, so how many a "
                                           "frame needs cannot change the picture."));
  record.Set("hold_canvas",
             BooleanSchema("Hold the window at the file's canvas size and scale, and "
                           "put it back afterwards. False records at whatever size "
                           "the window already is."));
  tools.push_back(
      Entry("choreo_record", "Record Choreography",
            "Steps the choreography on a fixed frame clock and captures every frame "
            "before it is presented, so two takes of the same file are the same frames "
            "and a take can render larger than the display. Returns as soon as the take "
            "starts; ask choreo_status for its progress, and choreo_stop to cancel it.",
            false, ObjectSchema(record, {"out_dir"})));
  Json find = Json::MakeObject();
  find.Set("target", StringSchema("panel:<id> or element:<name>."));
  tools.push_back(Entry("ui_find", "Find Interface Element",
                        "The bounds and visibility of one target, by the same name a choreography "
                        "would use.",
                        true, ObjectSchema(find, {"target"})));
  Json tree = Json::MakeObject();
  tree.Set("depth", IntegerSchema(1, 64,
                                  "How many levels of the element tree to return, counting "
                                  "the root as one. A shallow read is the cheap way to find a "
                                  "panel; a deep one is how a control inside it is reached."));
  tree.Set("named_only", BooleanSchema("Omit elements with no name."));
  tools.push_back(Entry("ui_tree", "Interface Tree",
                        "The named elements of the running interface with their bounds, so a "
                        "choreography is written against names that exist.",
                        true, ObjectSchema(tree)));
  return tools;
}

bool IsChoreographyTool(std::string_view name) {
  for (const std::string_view known : kToolNames) {
    if (known == name) return true;
  }
  return false;
}

}  // namespace crl::ui::choreo

namespace crl::automation {

std::vector<ToolDefinition> DesktopToolDefinitions(const void*) {
  return {};
}

bool IsDesktopStateTool(std::string_view name) {
  return name == "desktop_state";
}

platform::Json DesktopStateJson() {
  platform::Json state = platform::Json::MakeObject();
  state.Set("platform", "unsupported");
  state.Set("available", false);
  state.Set("reason", "Desktop environment inspection is not available in this build.");
  state.Set("customization_guide", platform::Json::MakeArray());
  return state;
}

}  // namespace crl::automation
