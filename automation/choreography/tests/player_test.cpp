#include "automation/choreography/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/tick_math.h"
#include "ui/core/element.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui::choreo {
namespace {


// A window's worth of elements: a root of 800 x 600 with named panels.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_->bounds = {0, 0, 800, 600};
    for (const auto& [id, rect] :
         std::vector<std::pair<std::u16string, Rect>>{{u"a", {100, 100, 200, 100}},
                                                      {u"b", {400, 20, 100, 50}},
                                                      {u"hidden", {0, 0, 10, 10}}}) {
      auto element = std::make_shared<Element>();
      element->SetAutomationId(id);
      element->bounds = rect;
      root_->AddChild(element);
    }
    root_->FindById(u"hidden")->visible = false;
  }

  PlayerHooks Hooks() {
    PlayerHooks hooks;
    hooks.resolveTarget = [this](const std::string& name) -> std::shared_ptr<Element> {
      const std::size_t colon = name.find(':');
      if (colon == std::string::npos) return nullptr;
      std::u16string id(name.begin() + static_cast<std::ptrdiff_t>(colon) + 1, name.end());
      return root_->FindById(id);
    };
    hooks.onEvent = [this](const Event& event) {
      performed_.push_back(event.text);
      return event.text != "element:refuse";
    };
    hooks.viewport = [this] { return root_->bounds; };
    return hooks;
  }

  Plan PlanOf(const std::string& cues, const std::string& header = R"("fps":60,)") {
    const ReadResult read = ReadText("{" + header + R"("cues":)" + cues + "}", {}, {});
    EXPECT_TRUE(read.ok) << (read.errors.empty() ? "" : read.errors[0]);
    return Compile(read.document);
  }

  std::shared_ptr<Element> root_ = std::make_shared<Element>();
  std::vector<std::string> performed_;
};

TEST_F(PlayerTest, AnEmptyTakeFinishesAtOnce) {
  Player player(Hooks());
  ASSERT_TRUE(player.Load(PlanOf(R"([{"show":[]}])")));
  EXPECT_EQ(player.Status().state, PlayerState::Ready);
  player.Play(-1);
  EXPECT_FALSE(player.Advance(0.016));
  const PlayerStatus status = player.Status();
  EXPECT_EQ(status.state, PlayerState::Finished);
  EXPECT_EQ(status.frame, 0);
  EXPECT_EQ(status.frameCount, 0);
  EXPECT_EQ(PlayerStateName(static_cast<PlayerState>(9)), "empty");
}

TEST_F(PlayerTest, LoadingNamesUnresolvedTargetsAndWarnsOfHiddenOnes) {
  Player player(Hooks());
  EXPECT_FALSE(player.Load(PlanOf(R"([{"lift":["panel:x","panel:a","element:y"]}])")));
  EXPECT_EQ(player.Status().state, PlayerState::Empty);
  EXPECT_EQ(player.Status().lastError, "unresolved targets: panel:x, element:y");
  EXPECT_TRUE(player.CurrentPlan().targets.empty());

  ASSERT_TRUE(player.Load(PlanOf(R"([{"lift":"panel:hidden"}])")));
  EXPECT_EQ(player.CurrentPlan().warnings,
            std::vector<std::string>{"panel:hidden is not on screen and nothing in this file shows "
                                     "it, so it will perform against nothing"});
  ASSERT_TRUE(player.Load(PlanOf(R"([{"show":"panel:hidden"},{"lift":"panel:hidden"}])")));
  EXPECT_TRUE(player.CurrentPlan().warnings.empty());
}

TEST_F(PlayerTest, SeekReplaysOnlyWhatDrawsAndStepPerformsEverything) {
  Player player(Hooks());
  ASSERT_TRUE(player.Load(PlanOf(
      R"([{"lift":"panel:a"},{"key":"Enter","at":1},{"action":"go","at":1},{"settle":"panel:a","at":2},)"
      R"({"show":"panel:b","at":3}])")));
  player.Seek(kTicksPerSecond + kTicksPerSecond / 2);
  EXPECT_TRUE(root_->FindById(u"a")->lifted);
  EXPECT_EQ(player.Status().skippedEvents, 2);
  EXPECT_TRUE(performed_.empty());
  player.Seek(0);  // back past the lift: no drop is replayed
  EXPECT_TRUE(root_->FindById(u"a")->lifted);
  player.Stop();
  EXPECT_FALSE(root_->FindById(u"a")->lifted);
  EXPECT_EQ(player.Status().lifted, 0);
  player.Step(60 + 1);
  EXPECT_EQ(performed_, (std::vector<std::string>{"Enter", "go"}));
  player.Step(100000);
  EXPECT_EQ(player.Status().state, PlayerState::Finished);
  EXPECT_EQ(player.Status().position, player.CurrentPlan().duration);
}

TEST_F(PlayerTest, AdvanceStopsExactlyAtTheEndAndFiresWhatIsThere) {
  Player player(Hooks());
  ASSERT_TRUE(player.Load(PlanOf(R"([{"hold":1},{"show":"panel:b"},{"call":"element:refuse"}])")));
  player.Play(0);
  EXPECT_EQ(player.Status().state, PlayerState::Playing);
  EXPECT_FALSE(player.Advance(5));
  EXPECT_EQ(player.Status().position, player.CurrentPlan().duration);
  EXPECT_EQ(performed_, (std::vector<std::string>{"panel:b", "element:refuse"}));
  EXPECT_EQ(player.Status().lastError, "refused: element:refuse");
  EXPECT_EQ(player.Status().state, PlayerState::Finished);
}

TEST_F(PlayerTest, ThePointerEntersFromTheNearestEdge) {
  Player player(Hooks());
  ASSERT_TRUE(player.Load(PlanOf(R"([{"pointer":"panel:b"}])")));
  const PlanTarget* pointer = nullptr;
  for (const PlanTarget& target : player.CurrentPlan().targets)
    if (target.name == "pointer") pointer = &target;
  ASSERT_NE(pointer, nullptr);
  // panel:b's centre (450, 45) lies nearest the top edge.
  EXPECT_EQ(pointer->Track(Channel::X).ValueAt(0), 450);
  EXPECT_EQ(pointer->Track(Channel::Y).ValueAt(0), -64);
  EXPECT_NEAR(pointer->Track(Channel::Y).ValueAt(10 * kTicksPerSecond), 45, 0.1);
  EXPECT_EQ(player.VisibleCenter("panel:b"), (Point{450, 45}));
  EXPECT_EQ(player.VisibleCenter("nothing"), std::nullopt);
}

TEST(TransformAt, MotionStretchesLeansAndArcs) {
  PlanTarget target;
  target.ResetTracks();
  target.Track(Channel::X).AddCurve(0, kTicksPerSecond, 1200, platform::Easing::Linear);
  const auto [fast, speed] = TransformAt(target, Rect{}, {}, kTicksPerSecond / 4);
  EXPECT_NEAR(speed, 1200, 1e-6);
  EXPECT_NEAR(fast.m11, 1.12, 1e-5);
  EXPECT_NEAR(fast.m22, 1 / 1.12, 1e-5);
  EXPECT_NEAR(fast.m21, std::tan(6 * std::acos(-1) / 180) * 1.12, 1e-5);

  PlanTarget arc;
  arc.ResetTracks();
  arc.stretch = 0;
  arc.lean = 0;
  arc.Track(Channel::X).AddCurve(0, kTicksPerSecond, 400, platform::Easing::Linear);
  const Point middle = TransformAt(arc, Rect{}, {}, kTicksPerSecond / 2).first.Apply({0, 0});
  EXPECT_NEAR(middle.x, 200, 1e-3);
  EXPECT_NEAR(middle.y, -48, 1e-3);
  EXPECT_NEAR(TransformAt(arc, Rect{}, {}, kTicksPerSecond).first.Apply({0, 0}).y, 0, 1e-6);
}

TEST_F(PlayerTest, LiftedElementsAreDrawnRevealedAndTakeTheirInput) {
  Player player(Hooks());
  ASSERT_TRUE(player.Load(PlanOf(
      R"([{"lift":"panel:a","x":100,"reveal":0.5,"for":0.1,"ease":"linear","anticipate":0},{"dim":0.5,"with":true}])")));
  player.Step(600);
  RecordingRenderer renderer;
  player.PaintOverlay(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  // The reveal keeps the left half: 100 wide of 200.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PushClip 100 100 100 100"), calls.end());
  EXPECT_TRUE(root_->FindById(u"a")->lifted);
  // The middle of panel:a, its pivot, is drawn 100 to the right whatever its lift scale.
  Point drawn{300, 150};
  EXPECT_TRUE(player.MapPointToLifted(drawn));
  EXPECT_NEAR(drawn.x, 200, 0.01);
  EXPECT_NEAR(drawn.y, 150, 0.01);
  Point elsewhere{700, 500};
  EXPECT_FALSE(player.MapPointToLifted(elsewhere));
  EXPECT_EQ(elsewhere, (Point{700, 500}));
}

}  // namespace
}  // namespace crl::ui::choreo
