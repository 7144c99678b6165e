#include "ui/views/color/gradient_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

using Lane = GradientEditor::Lane;

// A 280 x 72 editor: the strip (10, 16, 260, 40), the opacity band 0..16 above it, the colour
// band 56..72 below it; position p lies at x = 10 + 2.6 p.
class GradientEditorTest : public ::testing::Test {
 protected:
  GradientEditorTest() {
    ApplyStyle(DefaultThemeStyle());
    editor = std::make_shared<GradientEditor>();
    editor->Arrange({0, 0, 280, 72});
    color::GradientRamp ramp;
    ramp.colorStops = {{0, 1, 0, 0}, {100, 0, 0, 1}};
    ramp.opacityStops = {{0, 100}, {100, 100}};
    editor->SetGradient(ramp);
    editor->SetOnChange([this](const color::GradientRamp& r, bool final) { changes.push_back({r, final}); });
    editor->SetOnAddStop([this](Lane lane, double p) { log.push_back("add " + LaneName(lane) + " " + Number(p)); });
    editor->SetOnRemoveStop([this](Lane lane, int32_t i) { log.push_back("remove " + LaneName(lane) + " " + std::to_string(i)); });
    editor->SetOnActivateStop([this](Lane lane, int32_t i) { log.push_back("activate " + LaneName(lane) + " " + std::to_string(i)); });
  }
  static std::string LaneName(Lane lane) { return lane == Lane::Color ? "colour" : "opacity"; }
  static std::string Number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  static float X(double position) { return 10 + 2.6f * static_cast<float>(position); }
  bool Pointer(bool (GradientEditor::*handler)(PointerEvent&), Point p, KeyMod mods = 0) {
    PointerEvent e;
    e.position = p;
    e.button = 1;
    e.modifiers = mods;
    return ((*editor).*handler)(e);
  }
  bool Key(int32_t key, KeyMod mods = 0) {
    KeyEvent e{key, 0, mods, false};
    return editor->OnKeyDown(e);
  }
  struct Change {
    color::GradientRamp ramp;
    bool final;
  };
  std::shared_ptr<GradientEditor> editor;
  std::vector<Change> changes;
  std::vector<std::string> log;
};

TEST_F(GradientEditorTest, PressesOffTheStopsAskForStopsInTheirLane) {
  EXPECT_TRUE(Pointer(&GradientEditor::OnPointerDown, {X(30), 64}));
  EXPECT_TRUE(Pointer(&GradientEditor::OnPointerDown, {X(25), 20}));  // upper half of the strip
  EXPECT_TRUE(Pointer(&GradientEditor::OnPointerDown, {X(75), 50}));  // lower half
  EXPECT_FALSE(Pointer(&GradientEditor::OnPointerDown, {2, 36}));     // beside the strip
  EXPECT_EQ(log, (std::vector<std::string>{"add colour 30", "add opacity 25", "add colour 75"}));
  // A full lane asks for nothing.
  color::GradientRamp full = editor->Gradient();
  full.colorStops.assign(16, {40, 0, 1, 0});
  editor->SetGradient(full);
  log.clear();
  Pointer(&GradientEditor::OnPointerDown, {X(20), 64});
  editor->SetSelection({Lane::Color, 3});
  Key(vk::kInsert);
  Key('D', kModCtrl);
  EXPECT_TRUE(log.empty());
}

TEST_F(GradientEditorTest, StopDragsSnapKeepTheirIndexAndCommitOnRelease) {
  ASSERT_TRUE(Pointer(&GradientEditor::OnPointerDown, {X(0) + 1, 64}));
  EXPECT_EQ(editor->Selected(), (GradientEditor::Selection{Lane::Color, 0}));
  EXPECT_TRUE(Pointer(&GradientEditor::OnPointerMove, {X(0) + 3, 64}));  // under 3 units: nothing yet
  EXPECT_TRUE(changes.empty());
  Pointer(&GradientEditor::OnPointerMove, {X(24) + 1, 64});
  EXPECT_EQ(editor->Gradient().colorStops[0].offset, 25);  // within 5 units of 25
  Pointer(&GradientEditor::OnPointerMove, {X(24) + 1, 64}, kModAlt);
  EXPECT_NEAR(editor->Gradient().colorStops[0].offset, 24, 1e-4);
  // Past its neighbour it keeps its index; the midpoint handle follows position order.
  Pointer(&GradientEditor::OnPointerMove, {300, 64});
  EXPECT_EQ(editor->Gradient().colorStops[0].offset, 100);
  EXPECT_EQ(editor->SortedStops(Lane::Color), (std::vector<int32_t>{0, 1}));
  Pointer(&GradientEditor::OnPointerMove, {X(60) + 1, 64}, kModAlt);
  EXPECT_EQ(editor->SortedStops(Lane::Color), (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(Pointer(&GradientEditor::OnPointerUp, {X(60) + 1, 64}));
  ASSERT_FALSE(changes.empty());
  EXPECT_TRUE(changes.back().final);
  EXPECT_NEAR(changes.back().ramp.colorStops[0].offset, 60, 1e-4);
  // A drag that ends where it began commits nothing.
  changes.clear();
  Pointer(&GradientEditor::OnPointerDown, {X(100), 8});
  Pointer(&GradientEditor::OnPointerMove, {X(100) - 20, 8});
  Pointer(&GradientEditor::OnPointerMove, {X(100), 8});
  Pointer(&GradientEditor::OnPointerUp, {X(100), 8});
  ASSERT_FALSE(changes.empty());
  EXPECT_FALSE(changes.back().final);
}

TEST_F(GradientEditorTest, TheRemoveZoneFadesTheStopAndAsksForItsRemoval) {
  const color::GradientRamp before = editor->Gradient();
  Pointer(&GradientEditor::OnPointerDown, {X(100), 64});
  Pointer(&GradientEditor::OnPointerMove, {X(90), 64});
  Pointer(&GradientEditor::OnPointerMove, {X(80), 72 + 23});
  EXPECT_TRUE(editor->InRemoveZone());
  Pointer(&GradientEditor::OnPointerMove, {X(70), 70});
  EXPECT_FALSE(editor->InRemoveZone());
  Pointer(&GradientEditor::OnPointerMove, {X(60), 72 + 23});
  changes.clear();
  Pointer(&GradientEditor::OnPointerUp, {X(60), 72 + 23});
  EXPECT_EQ(editor->Gradient(), before);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"remove colour 1"}));
  // Escape restores and reports even when nothing moved.
  Pointer(&GradientEditor::OnPointerDown, {X(100), 64});
  EXPECT_TRUE(Key(vk::kEscape));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].final);
  EXPECT_FALSE(Key(vk::kEscape));
}

TEST_F(GradientEditorTest, MidpointsDragBetweenTheirStopsAndResetOnDoubleClick) {
  Point handle;
  ASSERT_TRUE(editor->HandleCentre(Lane::Color, 0, handle));
  EXPECT_FLOAT_EQ(handle.x, X(50));
  Pointer(&GradientEditor::OnPointerDown, handle);
  Pointer(&GradientEditor::OnPointerMove, {X(80), handle.y});
  EXPECT_NEAR(editor->Gradient().colorStops[0].midpoint, 80, 1e-4);
  Pointer(&GradientEditor::OnPointerMove, {X(100), handle.y});
  EXPECT_EQ(editor->Gradient().colorStops[0].midpoint, 99);
  Pointer(&GradientEditor::OnPointerMove, {X(80), handle.y});
  Pointer(&GradientEditor::OnPointerUp, {X(80), handle.y});
  ASSERT_TRUE(editor->HandleCentre(Lane::Color, 0, handle));
  EXPECT_TRUE(Pointer(&GradientEditor::OnDoubleClick, handle));
  EXPECT_EQ(editor->Gradient().colorStops[0].midpoint, 50);
  EXPECT_TRUE(Pointer(&GradientEditor::OnDoubleClick, {X(100), 64}));
  EXPECT_EQ(log, (std::vector<std::string>{"activate colour 1"}));
  EXPECT_FALSE(Pointer(&GradientEditor::OnDoubleClick, {X(30), 36}));
}

TEST_F(GradientEditorTest, KeysWalkTheStopsMoveThemAndAskTheOwner) {
  editor->SetSelection({Lane::Color, -1});
  EXPECT_EQ(editor->Selected().index, 0);  // a lane with stops selects its first
  EXPECT_TRUE(Key(vk::kTab));
  EXPECT_EQ(editor->Selected().index, 1);
  EXPECT_FALSE(Key(vk::kTab));  // the last in position order: the focus moves on
  EXPECT_TRUE(Key(vk::kTab, kModShift));
  EXPECT_EQ(editor->Selected().index, 0);
  EXPECT_TRUE(Key(vk::kRight, kModShift));
  EXPECT_TRUE(Key(vk::kRight));
  EXPECT_NEAR(editor->Gradient().colorStops[0].offset, 1.1, 1e-9);
  EXPECT_TRUE(Key(vk::kEnd));
  EXPECT_EQ(editor->Gradient().colorStops[0].offset, 100);
  EXPECT_TRUE(Key(vk::kHome));
  EXPECT_TRUE(Key(vk::kInsert));
  EXPECT_TRUE(Key('D', kModCtrl));
  EXPECT_FALSE(Key('D'));
  EXPECT_TRUE(Key(vk::kReturn));
  EXPECT_TRUE(Key(vk::kDelete));
  EXPECT_TRUE(Key(vk::kUp));  // the opacity stop nearest position 0
  EXPECT_EQ(editor->Selected(), (GradientEditor::Selection{Lane::Opacity, 0}));
  EXPECT_EQ(log, (std::vector<std::string>{"add colour 50", "add colour 0", "activate colour 0", "remove colour 0"}));
  // A lane's last stop stays.
  color::GradientRamp single = editor->Gradient();
  single.opacityStops.resize(1);
  editor->SetGradient(single);
  log.clear();
  EXPECT_TRUE(Key(vk::kDelete));
  EXPECT_TRUE(log.empty());
  // An identical ramp changes nothing; a shorter one keeps the selection inside the lane.
  const uint64_t generation = editor->PreviewGeneration();
  editor->SetGradient(single);
  EXPECT_EQ(editor->PreviewGeneration(), generation);
  editor->SetSelection({Lane::Color, 1});
  single.colorStops.resize(1);
  editor->SetGradient(single);
  EXPECT_EQ(editor->Selected().index, 0);
  EXPECT_EQ(editor->Preview().size(), 256u);
}

TEST_F(GradientEditorTest, PaintingDrawsTheStripTheDiamondsAndTheMarkers) {
  editor->SetSelection({Lane::Opacity, 1});
  RecordingRenderer renderer;
  editor->OnPaint(renderer);
  std::vector<std::string> pixels, markers;
  size_t diamonds = 0;
  for (const std::string& call : renderer.TakeCalls()) {
    if (call.rfind("DrawPixelBuffer", 0) == 0) pixels.push_back(call);
    if (call.rfind("FillPolygon", 0) == 0) ++diamonds;
    if (call.rfind("DrawRoundedRect", 0) == 0) markers.push_back(call);
  }
  ASSERT_EQ(pixels.size(), 1u);
  EXPECT_EQ(pixels[0].rfind("DrawPixelBuffer 256x1 ", 0), 0u) << pixels[0];
  EXPECT_EQ(diamonds, 2u);  // one midpoint per lane
  ASSERT_EQ(markers.size(), 4u);
  // Opacity stops first; the selected one outlined in the accent colour, twice as wide.
  EXPECT_EQ(markers[1], "DrawRoundedRect 265 3 10 10 2 #22C8E0 2");
  EXPECT_EQ(markers[2], "DrawRoundedRect 5 59 10 10 2 #262C33 1");
}

}  // namespace
}  // namespace crl::ui
