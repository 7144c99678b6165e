#include "automation/choreography/choreography_tools.h"
#include "automation/choreography/ticks.h"

#include <cmath>

#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"
#include "ui/core/element.h"
#include "ui/core/ui_test_mode.h"

namespace crl::ui::choreo {
namespace {

using automation::ToolCallResult;
using platform::Json;

Json Bounds(const Rect& rect) {
  Json bounds = Json::MakeArray();
  for (const float value : {rect.x, rect.y, rect.width, rect.height})
    bounds.Append(static_cast<double>(value));
  return bounds;
}

void AppendElementTree(const Element& element, int depth, int maxDepth, bool namedOnly, Json& out) {
  if (!namedOnly || !element.automationId.empty()) {
    Json entry = Json::MakeObject();
    entry.Set("name", platform::NarrowText(element.automationId));
    entry.Set("depth", depth);
    entry.Set("visible", element.IsVisibleInTree());
    entry.Set("bounds", Bounds(element.bounds));
    out.Append(std::move(entry));
  }
  if (depth >= maxDepth) return;
  for (const std::shared_ptr<Element>& child : element.Children())
    AppendElementTree(*child, depth + 1, maxDepth, namedOnly, out);
}

ToolCallResult NoChoreography() {
  return ToolCallResult::Failure("no_choreography", "Load one first with choreo_load.");
}

class Tools {
 public:
  Tools(ChoreographyHost& host, const Json& arguments) : host_(host), arguments_(arguments) {}

  ToolCallResult Load() {
    const PropOverrides props = ParseProps(arguments_.Member("props"));
    const std::string path = arguments_.Member("path").StringOr("");
    const ReadResult read = ReadFile(std::filesystem::path(path), props);
    if (!read.errors.empty()) {
      std::string joined;
      for (const std::string& error : read.errors)
        joined += (joined.empty() ? "" : "; ") + error;
      return ToolCallResult::Failure("choreography_invalid", joined);
    }
    Plan plan = Compile(read.document);
    const std::vector<std::string> lint = LintPlan(plan);
    Player& player = *host_.player;
    if (!player.Load(std::move(plan))) {
      return ToolCallResult::Failure("choreography_unresolved", player.Status().lastError);
    }
    Json warnings = Json::MakeArray();
    for (const std::string& warning : lint)
      warnings.Append(warning);
    for (const std::string& warning : player.CurrentPlan().warnings) {
      if (std::find(lint.begin(), lint.end(), warning) == lint.end()) warnings.Append(warning);
    }
    Json result = PlayerStatusJson(player);
    result.Set("warnings", std::move(warnings));
    result.Set("canvas", CanvasJson(player.CurrentPlan()));
    return ToolCallResult::Success(std::move(result));
  }

  ToolCallResult Play() {
    if (!host_.player->Loaded()) return NoChoreography();
    Performing(true);
    const double from = arguments_.Member("from_seconds").DoubleOr(-1);
    host_.player->Play(from >= 0 ? SecondsToTicksRounded(from) : -1);
    return Status();
  }

  ToolCallResult Seek() {
    Player& player = *host_.player;
    if (!player.Loaded()) return NoChoreography();
    Performing(true);
    const Rational rate = player.CurrentPlan().fps;
    const std::int64_t tick = arguments_.Contains("frame")
                                  ? FrameStartTicks(arguments_.Member("frame").IntOr(0), rate)
                                  : SecondsToTicksRounded(arguments_.Member("seconds").DoubleOr(0));
    player.Seek(tick);
    Repaint();
    return Status();
  }

  ToolCallResult Step() {
    if (!host_.player->Loaded()) return NoChoreography();
    Performing(true);
    host_.player->Step(static_cast<int>(arguments_.Member("frames").IntOr(1)));
    Repaint();
    return Status();
  }

  ToolCallResult StopPerformance() {
    if (host_.recorder != nullptr && host_.recorder->Active()) {
      host_.recorder->Finish("Cancelled by choreo_stop.");
    }
    host_.player->Stop();
    Performing(false);
    Repaint();
    return StatusWithRecording();
  }

  ToolCallResult Record() {
    if (host_.recorder == nullptr) {
      return ToolCallResult::Failure(
          "recording_unavailable",
          "This application has no recorder wired. It can play a choreography and be captured "
          "from outside.");
    }
    Recorder& recorder = *host_.recorder;
    if (recorder.Active()) {
      return ToolCallResult::Failure(
          "already_recording",
          "A take is already running. Ask choreo_status for its progress, or choreo_stop to cancel "
          "it.");
    }
    if (!arguments_.Member("path").StringOr("").empty()) {
      ToolCallResult loaded = Load();
      if (!loaded.ok) return loaded;
    }
    if (!host_.player->Loaded()) return NoChoreography();
    RecordOptions options;
    options.toPipe = arguments_.Member("sink").StringOr("") == "pipe";
    options.destination = std::filesystem::path(arguments_.Member("out_dir").StringOr(""));
    options.scale = static_cast<float>(arguments_.Member("scale").DoubleOr(0));
    options.samples = static_cast<std::int32_t>(arguments_.Member("samples").IntOr(0));
    options.settleTicks = static_cast<std::int32_t>(arguments_.Member("settle_ticks").IntOr(90));
    options.holdCanvas = arguments_.Member("hold_canvas").BoolOr(true);
    Performing(true);
    if (!recorder.Start(*host_.player, options, host_.recorderHooks)) {
      Performing(false);
      return ToolCallResult::Failure("recording_failed", recorder.Status().error);
    }
    SetFrameDriver(&recorder);
    if (CurrentFrameDriver() != &recorder) {
      recorder.Finish("The frame clock refused the driver.");
      Performing(false);
      return ToolCallResult::Failure("recording_failed",
                                     "The frame clock refused the driver, which is what happens "
                                     "outside automation test mode.");
    }
    return StatusWithRecording();
  }

  ToolCallResult Find() {
    const std::string name = arguments_.Member("target").StringOr("");
    const std::shared_ptr<Element> element =
        host_.resolveTarget ? host_.resolveTarget(name) : nullptr;
    if (!element) {
      return ToolCallResult::Failure("target_not_found", "Nothing in this interface answers to " +
                                                             name + ". Ask ui_tree what does.");
    }
    Json result = Json::MakeObject();
    result.Set("target", name);
    result.Set("visible", element->IsVisibleInTree());
    result.Set("bounds", Bounds(element->bounds));
    return ToolCallResult::Success(std::move(result));
  }

  ToolCallResult Tree() {
    Json elements = Json::MakeArray();
    const std::shared_ptr<Element> root = host_.rootElement ? host_.rootElement() : nullptr;
    if (root) {
      AppendElementTree(*root, 0, static_cast<int>(arguments_.Member("depth").IntOr(12)),
                        arguments_.Member("named_only").BoolOr(true), elements);
    }
    Json result = Json::MakeObject();
    result.Set("elements", std::move(elements));
    return ToolCallResult::Success(std::move(result));
  }

  ToolCallResult Status() { return ToolCallResult::Success(PlayerStatusJson(*host_.player)); }

  ToolCallResult StatusWithRecording() {
    Json result = PlayerStatusJson(*host_.player);
    if (host_.recorder != nullptr) result.Set("recording", RecorderStatusJson(*host_.recorder));
    return ToolCallResult::Success(std::move(result));
  }

  void Performing(bool on) {
    if (host_.setPerforming) host_.setPerforming(on);
  }
  void Repaint() {
    if (host_.requestRepaint) host_.requestRepaint();
  }

 private:
  ChoreographyHost& host_;
  const Json& arguments_;
};

}  // namespace

PropOverrides ParseProps(const Json& props) {
  PropOverrides pairs;
  if (props.Kind() != platform::JsonKind::kArray) return pairs;
  for (const Json& item : props.ArrayItems()) {
    const std::string text = item.StringOr("");
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      pairs.emplace_back(text, "");
    } else {
      pairs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  return pairs;
}

Json PlayerStatusJson(const Player& player) {
  const PlayerStatus status = player.Status();
  Json json = Json::MakeObject();
  json.Set("state", std::string(PlayerStateName(status.state)));
  json.Set("position_seconds", TicksToSeconds(status.position));
  json.Set("frame", status.frame);
  json.Set("frame_count", status.frameCount);
  json.Set("duration_seconds", TicksToSeconds(status.duration));
  json.Set("lifted", status.lifted);
  json.Set("skipped_events", status.skippedEvents);
  if (!status.lastError.empty()) json.Set("last_error", status.lastError);
  Json targets = Json::MakeArray();
  const Plan& plan = player.CurrentPlan();
  const PlanTarget* pointer = nullptr;
  for (const PlanTarget& target : plan.targets) {
    targets.Append(target.name);
    if (pointer == nullptr && target.name == "pointer") pointer = &target;
  }
  json.Set("targets", std::move(targets));
  if (pointer != nullptr) {
    Json where = Json::MakeObject();
    where.Set("x", pointer->Track(Channel::X).ValueAt(status.position));
    where.Set("y", pointer->Track(Channel::Y).ValueAt(status.position));
    where.Set("opacity", pointer->Track(Channel::Opacity).ValueAt(status.position));
    json.Set("pointer", std::move(where));
  }
  return json;
}

Json RecorderStatusJson(const Recorder& recorder) {
  const RecorderStatus status = recorder.Status();
  Json json = Json::MakeObject();
  json.Set("active", status.active);
  json.Set("frame", status.frame);
  json.Set("frame_count", status.frameCount);
  json.Set("late_frames", status.lateFrames);
  json.Set("dropped_frames", status.droppedFrames);
  json.Set("stalls", status.stalls);
  if (!status.waitingOn.empty()) json.Set("waiting_on", status.waitingOn);
  if (!status.destination.empty()) json.Set("destination", status.destination);
  if (!status.error.empty()) json.Set("error", status.error);
  return json;
}

Json CanvasJson(const Plan& plan) {
  Json canvas = Json::MakeObject();
  canvas.Set("width", plan.canvasWidth);
  canvas.Set("height", plan.canvasHeight);
  canvas.Set("scale", static_cast<double>(plan.canvasScale));
  return canvas;
}

std::optional<ToolCallResult> CallChoreographyTool(ChoreographyHost& host, std::string_view tool,
                                                   const Json& arguments) {
  if (!IsChoreographyTool(tool)) return std::nullopt;
  if (tool == "choreo_schema") {
    Json schema;
    if (!Json::Parse(SchemaJson(), &schema) || schema.Kind() != platform::JsonKind::kObject) {
      return ToolCallResult::Failure("internal_error",
                                     "The choreography schema could not be read.");
    }
    return ToolCallResult::Success(std::move(schema));
  }
  const bool testMode = host.isTestMode ? host.isTestMode() : UiTestMode();
  if (!testMode) {
    return ToolCallResult::Failure(
        "automation_test_mode_required",
        "Choreography drives the interface, so it runs only with this application's UI test mode "
        "set. Start it with <APP>_UI_TEST_MODE=1.");
  }
  if (host.player == nullptr) {
    return ToolCallResult::Failure("no_player", "This application has no choreography player.");
  }
  Tools tools(host, arguments);
  if (tool == "choreo_load") return tools.Load();
  if (tool == "choreo_play") return tools.Play();
  if (tool == "choreo_pause") {
    host.player->Pause();
    return tools.Status();
  }
  if (tool == "choreo_seek") return tools.Seek();
  if (tool == "choreo_step") return tools.Step();
  if (tool == "choreo_stop") return tools.StopPerformance();
  if (tool == "choreo_status") return tools.StatusWithRecording();
  if (tool == "choreo_record") return tools.Record();
  if (tool == "ui_find") return tools.Find();
  return tools.Tree();
}

}  // namespace crl::ui::choreo
