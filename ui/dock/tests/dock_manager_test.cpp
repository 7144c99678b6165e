#include "ui/dock/dock_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/dock/tests/dock_fixture.h"

namespace crl::ui::dock {
namespace {

using testing::DockTest;

TEST_F(DockTest, ClosedPanelMemoryHasDefaultsAndRefusesSelfNeighbours) {
  manager().RememberClosedPanel(u"a", u"a", true, kZoneLeft, 0.3f);
  EXPECT_EQ(manager().ClosedPanelNeighbour(u"a"), u"");
  EXPECT_EQ(manager().ClosedPanelZone(u"a"), kZoneCenter);
  EXPECT_FLOAT_EQ(manager().ClosedPanelRatio(u"a"), 0.5f);
}

TEST_F(DockTest, ToggleRespectsCanCloseAndOpensHiddenPanels) {
  Register(u"locked", false);
  host_->SetLayout(Tabs({u"a", u"locked"}));
  EXPECT_FALSE(manager().TogglePanel(u"locked"));
  EXPECT_TRUE(host_->ContainsPanel(u"locked"));
  EXPECT_TRUE(manager().TogglePanel(u"c"));
  EXPECT_TRUE(host_->ContainsPanel(u"c"));
  EXPECT_TRUE(manager().TogglePanel(u"c"));
  EXPECT_FALSE(host_->ContainsPanel(u"c"));
}

TEST_F(DockTest, ForgettingAShownPanelIsRefused) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  EXPECT_FALSE(manager().ForgetPanel(u"a"));
  EXPECT_TRUE(manager().FindPanel(u"a"));
  host_->ClosePanel(u"b");
  EXPECT_TRUE(manager().ForgetPanel(u"b"));
  EXPECT_FALSE(manager().FindPanel(u"b"));
  EXPECT_EQ(manager().ClosedPanelNeighbour(u"b"), u"");
}

TEST_F(DockTest, ApplyingAWorkspaceOfOnlyUnknownPanelsChangesNothing) {
  host_->SetLayout(Tabs({u"a"}));
  WindowList list = WindowsFromLayout(Tabs({u"ghost"}));
  EXPECT_FALSE(manager().ApplyWorkspace(std::move(list)));
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a"}));
}

TEST_F(DockTest, AFailedFloatingWindowJoinsTheMainWindowOnTheRight) {
  host_->SetLayout(Tabs({u"a"}));
  int made = 0;
  auto original = manager().windowFactory;
  manager().windowFactory = [&, original](DockManager* m, std::u16string_view t, const PanelWindowPlacement& p) {
    return ++made == 1 ? nullptr : original(m, t, p);
  };
  WindowList list = WindowsFromLayout(Tabs({u"b"}));
  WorkspaceWindow second;
  second.layout = Tabs({u"c"});
  WorkspaceWindow third;
  third.layout = Tabs({u"d"});
  third.maximizedPanel = u"ghost";
  list.push_back(std::move(second));
  list.push_back(std::move(third));
  EXPECT_FALSE(manager().ApplyWorkspace(std::move(list)));
  DockNode* root = host_->Root();
  ASSERT_TRUE(root->IsSplit());
  EXPECT_FLOAT_EQ(root->ratio, 0.72f);
  EXPECT_EQ(root->second->panelIds, (std::vector<std::u16string>{u"c"}));
  ASSERT_EQ(manager().Windows().size(), 1u);
  EXPECT_TRUE(manager().IsPanelFloating(u"d"));
  EXPECT_FALSE(manager().Windows()[0]->GetHost()->IsMaximized());
  const WindowList captured = manager().CaptureWorkspace();
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_TRUE(captured[0].main);
  EXPECT_EQ(Panels(captured[1].layout.get()), (std::vector<std::u16string>{u"d"}));
}

TEST_F(DockTest, FloatingAndDockingBackMovesAPanelBetweenWindows) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  Layout();
  ASSERT_TRUE(host_->FloatPanel(u"b"));
  EXPECT_TRUE(manager().IsPanelFloating(u"b"));
  EXPECT_FALSE(host_->ContainsPanel(u"b"));
  DockWindowHost* floating = manager().FloatingWindowOf(u"b");
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(manager().FindPanel(u"b")->WindowHost(), floating);
  const PanelWindowPlacement p = floating->GetPlacement();
  EXPECT_GE(p.width, 480);
  EXPECT_GE(p.height, 320);
  EXPECT_TRUE(manager().DockBack(u"b"));
  EXPECT_TRUE(host_->ContainsPanel(u"b"));
  EXPECT_FALSE(floating->IsOpen());  // its only panel left: the window closed
  manager().PruneClosedWindows();
  EXPECT_TRUE(manager().Windows().empty());
  EXPECT_EQ(manager().FindPanel(u"b")->WindowHost(), nullptr);
}

TEST_F(DockTest, AFloatingWindowWithAnUnclosablePanelRefusesToClose) {
  Register(u"locked", false);
  host_->SetLayout(Tabs({u"a", u"locked"}));
  Layout();
  ASSERT_TRUE(host_->FloatPanel(u"locked"));
  DockWindowHost* w = manager().FloatingWindowOf(u"locked");
  EXPECT_FALSE(manager().CloseFloatingWindow(w));
  EXPECT_TRUE(w->IsOpen());
}

TEST_F(DockTest, TheMainWindowsOnlyPanelCannotBeDraggedAway) {
  host_->SetLayout(Tabs({u"a"}));
  Layout();
  EXPECT_FALSE(manager().DropPanelAsFloat(host_.get(), u"a", {10, 10, 300, 200}));
  EXPECT_TRUE(manager().Windows().empty());
}

TEST_F(DockTest, DroppingOnItsOwnStripWithoutAnIndexOnlyFocusesThePanel) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  Layout();
  DockNode* group = host_->Root();
  EXPECT_TRUE(manager().DropPanel(host_.get(), host_.get(), u"a", group, kZoneCenter, -1));
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(host_->FocusedPanelId(), u"a");
  EXPECT_TRUE(manager().DropPanel(host_.get(), host_.get(), u"a", group, kZoneCenter, 2));
  EXPECT_EQ(Panels(host_->Root()), (std::vector<std::u16string>{u"b", u"a"}));
  EXPECT_TRUE(manager().DropPanel(host_.get(), host_.get(), u"a", host_->Root(), kZoneRight, -1));
  ASSERT_TRUE(host_->Root()->IsSplit());
}

TEST_F(DockTest, DraggingWithCtrlFloatsAndCancellingRestoresAMaximizedHost) {
  host_->SetLayout(DockNode::MakeSplit(false, 0.5f, Tabs({u"a", u"b"}), Tabs({u"c"})));
  Layout();
  ASSERT_TRUE(host_->ToggleMaximizePanel(u"a"));
  Layout();
  ASSERT_TRUE(manager().BeginPanelDrag(host_.get(), u"a", {5, 5}));
  EXPECT_FALSE(host_->IsMaximized());
  EXPECT_TRUE(manager().CancelPanelDrag());
  EXPECT_TRUE(host_->IsMaximized());
  host_->ToggleMaximizePanel(u"");
  Layout();
  ASSERT_TRUE(manager().BeginPanelDrag(host_.get(), u"b", {5, 5}));
  EXPECT_TRUE(manager().EndPanelDrag({300, 300}, kModCtrl));
  EXPECT_TRUE(manager().IsPanelFloating(u"b"));
}

TEST_F(DockTest, PanelStatesAreCapturedAndRestoredByPanelId) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  auto a = std::static_pointer_cast<testing::TestPanel>(manager().FindPanel(u"a"));
  a->state = platform::Json::MakeObject();
  a->state.Set("zoom", 3);
  const platform::Json states = manager().CapturePanelStates();
  EXPECT_TRUE(states.Contains("a"));
  EXPECT_FALSE(states.Contains("b"));
  manager().RestorePanelStates(states);
  EXPECT_EQ(a->restored.Member("zoom").IntOr(0), 3);
  auto b = std::static_pointer_cast<testing::TestPanel>(manager().FindPanel(u"b"));
  EXPECT_EQ(b->restored.Kind(), platform::JsonKind::kNull);
}

TEST_F(DockTest, AModalLockBlocksFloatingHostsOnly) {
  host_->SetLayout(Tabs({u"a", u"b"}));
  Layout();
  ASSERT_TRUE(host_->FloatPanel(u"b"));
  DockHost* floating = manager().FloatingWindowOf(u"b")->GetHost();
  manager().SetModalLock(true);
  EXPECT_TRUE(manager().IsHostBlocked(floating));
  EXPECT_FALSE(manager().IsHostBlocked(host_.get()));
  EXPECT_EQ(manager().FloatingWindowOf(u"b")->NativeWindow()->modalBlocker, window_.get());
  manager().SetModalLock(false);
  EXPECT_EQ(manager().FloatingWindowOf(u"b")->NativeWindow()->modalBlocker, nullptr);
}

TEST(DockDragOverlayTest, LabelSizesAndTheLandingFlight) {
  EXPECT_EQ(DockDragOverlaySize(5, 1), (Size{160, 36}));
  EXPECT_EQ(DockDragOverlaySize(50, 1), (Size{360, 36}));
  EXPECT_EQ(DockDragOverlaySize(20, 1.5f), (Size{std::round(212 * 1.5f), 54}));
  const OverlayFrame half = DockDragOverlayStep({0, 0, 100, 40}, {200, 100, 300, 200}, 0.84);
  EXPECT_EQ(half.opacity, 118);
  const OverlayFrame end = DockDragOverlayStep({0, 0, 100, 40}, {200, 100, 300, 200}, 1);
  EXPECT_EQ(end.rect, (Rect{200, 100, 300, 200}));
  EXPECT_EQ(end.opacity, 0);
  EXPECT_EQ(DockDragOverlayStep({0, 0, 100, 40}, {0, 0, 100, 40}, 0.2).opacity, 236);
}

TEST_F(DockTest, TheDragLabelLetsThePointerThroughAndIsTranslucent) {
  auto overlay = MakeDockDragOverlay();
  ASSERT_TRUE(overlay->Show(u"Media", {100, 100}, {}, false));
  crl::ui::Window* label = ThreadWindows().back();
  ASSERT_NE(label, window_.get());
  auto* native = static_cast<HeadlessWindow*>(label->Native());
  EXPECT_TRUE(native->clickThrough);
  EXPECT_FLOAT_EQ(native->opacity, 236.0f / 255.0f);
  EXPECT_EQ(label->GetPlacement(), (crl::ui::WindowPlacement{116, 120, 160, 36, false}));
  overlay->Animate({0, 0, 0, 0}, 200);  // no target: gone at once
  EXPECT_TRUE(label->IsHidden());
  ASSERT_TRUE(overlay->Show(u"Media", {100, 100}, {}, false));
  native->SetOpacity(0.1f);
  overlay->Animate({300, 300, 100, 40},
                   60000);  // the flight's first step: still at full label opacity
  EXPECT_FALSE(label->IsHidden());
  EXPECT_FLOAT_EQ(native->opacity, 236.0f / 255.0f);
  overlay->Hide();
  EXPECT_TRUE(label->IsHidden());
}

}  // namespace
}  // namespace crl::ui::dock
