#include "ui/core/drag_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/element.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

// Logs every drag call with its name.
class DropTarget : public Element {
 public:
  DropTarget(std::string n, std::vector<std::string>* l, bool accepts)
      : name(std::move(n)), log(l), accepts_(accepts) {}
  bool OnDragEnter(DragEvent&) override {
    log->push_back(name + ".enter");
    return accepts_;
  }
  DropEffect OnDragOver(DragEvent&) override {
    log->push_back(name + ".over");
    return accepts_ ? 1 : 0;
  }
  void OnDragLeave() override { log->push_back(name + ".leave"); }
  bool OnDrop(DragEvent&) override {
    log->push_back(name + ".drop");
    if (onDrop) onDrop();
    return accepts_;
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> onDrop;

 private:
  bool accepts_;
};

struct Scene {
  std::vector<std::string> log;
  std::shared_ptr<DropTarget> root = std::make_shared<DropTarget>("root", &log, false);
  std::shared_ptr<DropTarget> parent = std::make_shared<DropTarget>("parent", &log, true);
  std::shared_ptr<DropTarget> child = std::make_shared<DropTarget>("child", &log, false);
  std::shared_ptr<DropTarget> other = std::make_shared<DropTarget>("other", &log, true);
  Scene() {
    root->bounds = {0, 0, 200, 200};
    parent->bounds = {0, 0, 100, 100};
    child->bounds = {10, 10, 20, 20};
    other->bounds = {100, 0, 100, 100};
    parent->AddChild(child);
    root->AddChild(parent);
    root->AddChild(other);
  }
};

DragPayload Media() { return DragPayload{"media", std::make_shared<int>(1), {}, true}; }

TEST(DragSessionTest, IdleSessionsCallNothing) {
  Scene s;
  DragSession d;
  EXPECT_EQ(d.Update(s.root.get(), {15, 15}, 0), 0);
  EXPECT_TRUE(d.Payload().Empty());
  EXPECT_TRUE(s.log.empty());
}

TEST(DragSessionTest, ARefusingChildIsAskedBeforeItsAcceptingParent) {
  Scene s;
  DragSession d;
  d.Begin(Media(), {}, {0, 0});
  EXPECT_EQ(d.Update(s.root.get(), {15, 15}, 0), 1);
  EXPECT_EQ(s.log, (std::vector<std::string>{"child.enter", "child.over", "child.leave",
                                             "parent.enter", "parent.over"}));
  EXPECT_EQ(d.Target(), s.parent.get());
}

TEST(DragSessionTest, MovingBetweenTargetsLeavesOnceAndEntersOnce) {
  Scene s;
  DragSession d;
  d.Begin(Media(), {}, {0, 0});
  d.Update(s.root.get(), {50, 50}, 0);
  d.Update(s.root.get(), {60, 50}, 0);
  s.log.clear();
  d.Update(s.root.get(), {150, 50}, 0);
  d.Update(s.root.get(), {160, 50}, 0);
  EXPECT_EQ(s.log, (std::vector<std::string>{"other.enter", "other.over", "parent.leave",
                                             "other.over"}));
}

TEST(DragSessionTest, ATargetRemovedFromTheTreeGetsNoFurtherCalls) {
  Scene s;
  DragSession d;
  d.Begin(Media(), {}, {0, 0});
  d.Update(s.root.get(), {150, 50}, 0);
  s.root->RemoveChild(s.other.get());
  s.log.clear();
  d.ForgetTargetOutside(s.root.get());
  EXPECT_EQ(d.Target(), nullptr);
  d.Update(s.root.get(), {150, 50}, 0);
  EXPECT_EQ(s.log, (std::vector<std::string>{"root.enter", "root.over", "root.leave"}));
}

TEST(DragSessionTest, DropDeliversThenLeavesAndEnds) {
  Scene s;
  DragSession d;
  d.Begin(Media(), {}, {0, 0});
  bool elsewhere = true;
  EXPECT_TRUE(d.Drop(s.root.get(), {150, 40}, 1, &elsewhere));
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(s.log, (std::vector<std::string>{"other.enter", "other.over", "other.drop",
                                             "other.leave"}));
  EXPECT_FALSE(d.IsActive());
  EXPECT_EQ(d.Position(), (Point{150, 40}));
  s.log.clear();
  d.Begin(Media(), {}, {0, 0});
  EXPECT_FALSE(d.Drop(s.root.get(), {50, 150}, 0, &elsewhere));  // only the refusing root
  EXPECT_FALSE(d.IsActive());
}

TEST(DragSessionTest, ADropHandlerThatBeginsANewDragReportsEndedElsewhere) {
  Scene s;
  DragSession d;
  s.other->onDrop = [&] { d.Begin(Media(), {}, {1, 1}); };
  d.Begin(Media(), {}, {0, 0});
  bool elsewhere = false;
  EXPECT_TRUE(d.Drop(s.root.get(), {150, 40}, 0, &elsewhere));
  EXPECT_TRUE(elsewhere);
  EXPECT_TRUE(d.IsActive());
  EXPECT_EQ(d.SessionCount(), 2u);
}

TEST(DragSessionTest, TheVisualIsPaintedAtTheCurrentPosition) {
  DragSession d;
  Point painted{-1, -1};
  d.Begin(Media(), [&](Renderer&, Point p) { painted = p; }, {3, 4});
  RecordingRenderer r;
  d.PaintDragVisual(r);
  EXPECT_EQ(painted, (Point{3, 4}));
}

TEST(GestureHelpersTest, ThresholdsEdgesAndAutoScroll) {
  EXPECT_FALSE(MovedBeyond({0, 0}, {3, 4}, 5));
  EXPECT_TRUE(MovedBeyond({0, 0}, {3, 4.01f}, 5));
  EXPECT_FLOAT_EQ(EdgeScrollFactor(0, 100, 94), 0.75f);
  EXPECT_FLOAT_EQ(EdgeScrollFactor(0, 40, 10), -(14.0f / 24));  // inside both: the low edge wins
  const Point a = AutoScrollDelta({0, 0, 100, 100}, {50, 94}, 0.016, 2);
  EXPECT_NEAR(a.y, 10.8, 1e-4);
  EXPECT_EQ(a.x, 0);
  EXPECT_NEAR(AutoScrollDelta({0, 0, 100, 100}, {50, 94}, 0.2, 2).y, 33.75, 1e-4);
  EXPECT_EQ(AutoScrollDelta({0, 0, 100, 100}, {50, 94}, 0.016, 4), Point{});
}

}  // namespace
}  // namespace crl::ui
