#include "ui/core/element_host.h"

#include <gtest/gtest.h>

#include "ui/core/element.h"

namespace crl::ui {
namespace {

struct Hosted {
  std::shared_ptr<int> owner = std::make_shared<int>(0);
  ElementHost host{owner};
  std::shared_ptr<Element> root = std::make_shared<Element>();
  std::shared_ptr<Element> field = std::make_shared<Element>();
  Hosted() {
    field->focusable = true;
    root->AddChild(field);
    host.SetRoot(root);
  }
};

TEST(ElementHostTest, ContextMenusReplaceEarlierOnesAndDismissEachOnce) {
  Hosted h;
  int firstDismissed = 0, secondDismissed = 0;
  h.host.ShowContextMenu({1, 2}, {MenuItem(1, u"A")}, {}, 0, {}, [&] { ++firstDismissed; });
  EXPECT_TRUE(h.host.menuPending);
  h.host.ShowContextMenu({3, 4}, {MenuItem(2, u"B")}, {}, 0, {}, [&] { ++secondDismissed; });
  EXPECT_EQ(firstDismissed, 1);
  EXPECT_EQ(h.host.menuItems[0].commandId, 2);
  h.host.ShowContextMenu({}, {}, {}, 0, {}, {});
  EXPECT_EQ(secondDismissed, 1);
  EXPECT_FALSE(h.host.menuPending);
  EXPECT_EQ(firstDismissed, 1);
}

TEST(ElementHostTest, FocusOutsideTheTreeBlursAndValidFocusIsNoChange) {
  Hosted h;
  EXPECT_TRUE(h.field->Focus());
  EXPECT_EQ(h.host.FocusedElement(), h.field.get());
  const uint64_t changes = h.host.focusChanges;
  h.host.SetFocus(h.field.get());
  EXPECT_EQ(h.host.focusChanges, changes);
  Element stranger;
  h.host.SetFocus(&stranger);
  EXPECT_EQ(h.host.FocusedElement(), nullptr);
  EXPECT_FALSE(h.field->focused);
}

TEST(ElementHostTest, ValidationDropsFocusFromHiddenElementsButKeepsValidHover) {
  Hosted h;
  auto other = std::make_shared<Element>();
  h.root->AddChild(other);
  h.field->Focus();
  h.host.hovered = other.get();
  other->SetHovered(true);
  h.field->SetVisible(false);
  EXPECT_TRUE(h.host.ValidateElementStates());
  EXPECT_EQ(h.host.focused, nullptr);
  EXPECT_EQ(h.host.hovered, other.get());
}

TEST(ElementHostTest, BeginDragCancelsTheRunningOne) {
  Hosted h;
  h.host.lastPointer = {5, 6};
  EXPECT_TRUE(h.host.BeginDrag(DragPayload{"a", std::make_shared<int>(1), {}, false}, {}));
  EXPECT_TRUE(h.host.dragSession.Payload().internal);
  EXPECT_TRUE(h.field->BeginDrag(DragPayload{"b", std::make_shared<int>(2), {}, false}, {}));
  EXPECT_EQ(h.host.dragSession.Payload().kind, "b");
  EXPECT_EQ(h.host.dragSession.SessionCount(), 2u);
  EXPECT_EQ(h.host.dragSession.Position(), (Point{5, 6}));
}

TEST(ElementHostTest, HostedElementsReachTheHostForFramesAndAnnouncements) {
  Hosted h;
  EXPECT_TRUE(h.field->RequestFrame());
  EXPECT_EQ(h.host.frameRequests, 1u);
  EXPECT_TRUE(h.field->RequestWindowFrame());
  EXPECT_EQ(h.host.frameRequests, 1u);
  EXPECT_TRUE(h.field->Announce(u"Done"));
  EXPECT_EQ(h.host.announcements.size(), 1u);
  const RootToken token = h.field->CaptureRootToken();
  EXPECT_TRUE(h.field->IsRootTokenCurrent(token));
  h.host.SetRoot(std::make_shared<Element>());
  EXPECT_FALSE(h.field->IsRootTokenCurrent(token));
}

}  // namespace
}  // namespace crl::ui
