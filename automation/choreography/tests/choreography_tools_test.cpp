#include "automation/choreography/choreography_tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/time/tick_math.h"
#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/core/ui_test_mode.h"

namespace crl::ui::choreo {
namespace {

using automation::ToolCallResult;
using platform::Json;

Json Parse(const std::string& text) {
  Json value;
  EXPECT_TRUE(Json::Parse(text, &value)) << text;
  return value;
}

class ChoreographyToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_->bounds = {0, 0, 640, 360};
    root_->SetAutomationId(u"root");
    auto panel = std::make_shared<Element>();
    panel->SetAutomationId(u"timeline");
    panel->bounds = {10, 200, 600, 150};
    auto unnamed = std::make_shared<Element>();
    unnamed->bounds = {0, 0, 5, 5};
    panel->AddChild(std::make_shared<Element>());
    root_->AddChild(panel);
    root_->AddChild(unnamed);
    host_.player = &player_;
    host_.resolveTarget = [this](const std::string& name) -> std::shared_ptr<Element> {
      if (name.rfind("panel:", 0) != 0) return nullptr;
      return root_->FindById(std::u16string(name.begin() + 6, name.end()));
    };
    host_.viewport = [this] { return root_->bounds; };
    host_.rootElement = [this] { return root_; };
    host_.isTestMode = [this] { return testMode_; };
    host_.setPerforming = [this](bool on) { performing_ = on; };
    player_.SetHooks(PlayerHooks{host_.resolveTarget, {}, {}, host_.viewport, {}, {}, {}});
  }

  ToolCallResult Call(const std::string& tool, const std::string& arguments = "{}") {
    std::optional<ToolCallResult> result = CallChoreographyTool(host_, tool, Parse(arguments));
    EXPECT_TRUE(result.has_value()) << tool;
    return result ? *result : ToolCallResult::Failure("none", "");
  }

  std::string WriteChoreography(const std::string& text) {
    const std::filesystem::path path = folder_ / "take.choreo.json";
    std::ofstream(path) << text;
    return path.string();
  }

  platform::testing::TempFolder folder_{"crl-choreo-tools"};
  std::shared_ptr<Element> root_ = std::make_shared<Element>();
  Player player_;
  ChoreographyHost host_;
  bool testMode_ = true;
  bool performing_ = false;
};

TEST_F(ChoreographyToolsTest, TestModeGuardsEveryToolButTheSchema) {
  EXPECT_FALSE(CallChoreographyTool(host_, "desktop_state", Json::MakeObject()).has_value());
  testMode_ = false;
  host_.player = nullptr;
  const ToolCallResult schema = Call("choreo_schema");
  ASSERT_TRUE(schema.ok);
  EXPECT_EQ(schema.result.Member("verbs").Size(), 21u);
  for (const char* tool :
       {"choreo_load", "choreo_play", "choreo_pause", "choreo_seek", "choreo_step", "choreo_stop",
        "choreo_status", "choreo_record", "ui_find", "ui_tree"}) {
    const ToolCallResult refused = Call(tool);
    EXPECT_EQ(refused.errorCode, "automation_test_mode_required") << tool;
    EXPECT_EQ(refused.errorMessage,
              "Choreography drives the interface, so it runs only with this application's UI test "
              "mode set. Start it with <APP>_UI_TEST_MODE=1.");
  }
  testMode_ = true;
  EXPECT_EQ(Call("choreo_status").errorCode, "no_player");
}

TEST_F(ChoreographyToolsTest, NothingLoadedOnlyRefusesWhatNeedsAPlan) {
  for (const char* tool : {"choreo_pause", "choreo_stop", "choreo_status"}) {
    const ToolCallResult answer = Call(tool);
    EXPECT_TRUE(answer.ok) << tool;
    EXPECT_EQ(answer.result.Member("state").StringOr(""), "empty");
  }
  for (const char* tool : {"choreo_play", "choreo_seek", "choreo_step"}) {
    EXPECT_EQ(Call(tool).errorMessage, "Load one first with choreo_load.") << tool;
  }
  EXPECT_EQ(Call("choreo_record", R"({"out_dir":"x"})").errorCode, "recording_unavailable");
}

TEST_F(ChoreographyToolsTest, LoadingReportsErrorsUnresolvedTargetsOrTheTake) {
  const std::string broken =
      WriteChoreography(R"({"cues":[{"nothing":1},{"lift":"a","ease":"x"}]})");
  const ToolCallResult invalid = Call("choreo_load", R"({"path":")" + broken + R"("})");
  EXPECT_EQ(invalid.errorCode, "choreography_invalid");
  EXPECT_EQ(invalid.errorMessage, "a cue names no verb; unrecognized ease");

  const std::string missing = WriteChoreography(R"({"cues":[{"lift":"panel:nowhere"}]})");
  const ToolCallResult unresolved = Call("choreo_load", R"({"path":")" + missing + R"("})");
  EXPECT_EQ(unresolved.errorCode, "choreography_unresolved");
  EXPECT_EQ(unresolved.errorMessage, "unresolved targets: panel:nowhere");

  const std::string take = WriteChoreography(
      R"({"fps":30,"canvas":{"width":640,"height":360},"cues":[{"lift":"$who"},{"pointer":"panel:timeline"},)"
      R"({"settle":"$who","at":3.5}]})");
  const ToolCallResult loaded =
      Call("choreo_load", R"({"path":")" + take + R"(","props":["who=panel:timeline"]})");
  ASSERT_TRUE(loaded.ok) << loaded.errorMessage;
  EXPECT_EQ(loaded.result.Member("state").StringOr(""), "ready");
  EXPECT_EQ(loaded.result.Member("canvas").Member("width").IntOr(0), 640);
  EXPECT_EQ(loaded.result.Member("targets").Item(0).StringOr(""), "panel:timeline");
  EXPECT_TRUE(loaded.result.Contains("pointer"));
  EXPECT_EQ(loaded.result.Member("warnings").Kind(), platform::JsonKind::kArray);
}

TEST_F(ChoreographyToolsTest, SeekStepAndPlayMoveThePlayer) {
  const std::string take =
      WriteChoreography(R"({"fps":30,"cues":[{"show":"panel:timeline","at":2}]})");
  ASSERT_TRUE(Call("choreo_load", R"({"path":")" + take + R"("})").ok);
  EXPECT_EQ(Call("choreo_seek", R"({"frame":30,"seconds":0.5})").result.Member("frame").IntOr(-1),
            30);
  EXPECT_TRUE(performing_);
  EXPECT_EQ(Call("choreo_seek").result.Member("frame").IntOr(-1), 0);
  EXPECT_EQ(Call("choreo_step").result.Member("frame").IntOr(-1), 1);
  EXPECT_EQ(Call("choreo_step", R"({"frames":-1})").result.Member("frame").IntOr(-1), 0);
  EXPECT_EQ(Call("choreo_play", R"({"from_seconds":1})").result.Member("state").StringOr(""),
            "playing");
  EXPECT_NEAR(player_.Status().position, kTicksPerSecond, 1);
  EXPECT_EQ(Call("choreo_pause").result.Member("state").StringOr(""), "paused");
  EXPECT_EQ(Call("choreo_stop").result.Member("state").StringOr(""), "ready");
  EXPECT_FALSE(performing_);
}

TEST_F(ChoreographyToolsTest, RecordingNeedsTheFrameClockOfTestMode) {
  Recorder recorder;
  host_.recorder = &recorder;
  host_.recorderHooks.capture = [](FrameCapture& capture) {
    capture.width = capture.height = 2;
    capture.pixels.assign(16, 255);
    capture.complete = true;
    return true;
  };
  const std::string take =
      WriteChoreography(R"({"fps":30,"cues":[{"show":"panel:timeline","at":0.1}]})");
  const std::string out = (folder_ / "frames").string();
  const std::string arguments = R"({"path":")" + take + R"(","out_dir":")" + out + R"("})";

  platform::testing::ScopedEnvironment off("RHV_UI_TEST_MODE", "0");
  ReadUiTestModeFromEnvironment();
  const ToolCallResult refused = Call("choreo_record", arguments);
  EXPECT_EQ(refused.errorCode, "recording_failed");
  EXPECT_EQ(
      refused.errorMessage,
      "The frame clock refused the driver, which is what happens outside automation test mode.");
  EXPECT_FALSE(recorder.Active());

  platform::testing::ScopedEnvironment on("RHV_UI_TEST_MODE", "1");
  ReadUiTestModeFromEnvironment();
  const ToolCallResult started = Call("choreo_record", arguments);
  ASSERT_TRUE(started.ok) << started.errorMessage;
  EXPECT_TRUE(started.result.Member("recording").Member("active").BoolOr(false));
  EXPECT_EQ(Call("choreo_record", arguments).errorCode, "already_recording");
  for (int guard = 0; guard < 100 && recorder.Active(); ++guard) {
    AdvanceMotions(recorder.NextStep());
    if (!recorder.Continue()) break;
  }
  EXPECT_TRUE(std::filesystem::exists(folder_ / "frames" / "00003.png"));
  EXPECT_EQ(CurrentFrameDriver(), nullptr);
  const ToolCallResult stopped = Call("choreo_stop");
  EXPECT_FALSE(stopped.result.Member("recording").Member("active").BoolOr(true));
  platform::testing::ScopedEnvironment reset("RHV_UI_TEST_MODE", nullptr);
  ReadUiTestModeFromEnvironment();
}

TEST_F(ChoreographyToolsTest, TheInterfaceTreeAndItsNames) {
  const ToolCallResult shallow = Call("ui_tree", R"({"depth":1})");
  ASSERT_TRUE(shallow.ok);
  EXPECT_EQ(shallow.result.Member("elements").Size(), 2u);  // root and timeline; unnamed left out
  const ToolCallResult all = Call("ui_tree", R"({"named_only":false})");
  EXPECT_EQ(all.result.Member("elements").Size(), 4u);
  EXPECT_EQ(all.result.Member("elements").Item(2).Member("depth").IntOr(0), 2);
  const ToolCallResult found = Call("ui_find", R"({"target":"panel:timeline"})");
  EXPECT_EQ(found.result.Member("bounds").Dump(0), "[10,200,600,150]");
  EXPECT_TRUE(found.result.Member("visible").BoolOr(false));
  const ToolCallResult lost = Call("ui_find", R"({"target":"panel:gone"})");
  EXPECT_EQ(lost.errorCode, "target_not_found");
  EXPECT_EQ(lost.errorMessage,
            "Nothing in this interface answers to panel:gone. Ask ui_tree what does.");
}

TEST(ParseProps, SplitsAtTheFirstEquals) {
  const PropOverrides props = ParseProps(Parse(R"(["a=b=c","flag",3,"=x"])"));
  EXPECT_EQ(props, (PropOverrides{{"a", "b=c"}, {"flag", ""}, {"", ""}, {"", "x"}}));
  EXPECT_TRUE(ParseProps(Parse(R"("a=b")")).empty());
}

}  // namespace
}  // namespace crl::ui::choreo
