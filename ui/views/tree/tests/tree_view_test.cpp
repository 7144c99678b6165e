#include "ui/views/tree/tree_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/views/testing/chrome_part_log.h"

namespace crl::ui {
namespace {

std::shared_ptr<TreeNode> Node(std::u16string id, std::vector<std::shared_ptr<TreeNode>> children = {}) {
  auto node = std::make_shared<TreeNode>();
  node->id = id;
  node->label = id;
  node->labelIsLiteral = true;
  node->children = std::move(children);
  for (auto& child : node->children) child->parent = node;
  return node;
}

// Rows of 28 in a view 200 x 140 (five rows in view).
class TreeViewTest : public ::testing::Test {
 protected:
  TreeViewTest() {
    ApplyStyle(DefaultThemeStyle());
    tree = std::make_shared<TreeView>();
    tree->onSelectionChanged = [this](const std::u16string& id) { selections.push_back(id); };
    tree->onChildrenRequested = [this](const std::shared_ptr<TreeNode>& n) { requested.push_back(n->id); };
  }
  // A (A1, A2), B (children pending, collapsed), C (not selectable, holding C1).
  std::vector<std::shared_ptr<TreeNode>> Forest() {
    auto b = Node(u"B");
    b->childrenPending = true;
    b->expanded = false;
    auto c = Node(u"C", {Node(u"C1")});
    c->selectable = false;
    return {Node(u"A", {Node(u"A1"), Node(u"A2")}), b, c};
  }
  void Lay() {
    tree->Measure({0, 200, 0, 140});
    tree->Arrange({0, 0, 200, 140});
  }
  std::u16string Ids() const {
    std::u16string out;
    for (const auto& row : tree->Rows()) out += row.node->id + u" ";
    return out;
  }
  Point RowMiddle(int32_t index, float x = 100) const {
    const Rect r = tree->RowRect(index);
    return {x, r.y + r.height / 2};
  }
  bool Press(Point p) {
    PointerEvent e;
    e.button = 1;
    e.position = p;
    return tree->OnPointerDown(e);
  }
  bool Release(Point p) {
    PointerEvent e;
    e.button = 1;
    e.position = p;
    return tree->OnPointerUp(e);
  }
  bool Move(Point p) {
    PointerEvent e;
    e.position = p;
    return tree->OnPointerMove(e);
  }
  bool Key(int32_t key) {
    KeyEvent e{key, 0, 0, false};
    return tree->OnKeyDown(e);
  }

  std::shared_ptr<TreeView> tree;
  std::vector<std::u16string> selections;
  std::vector<std::u16string> requested;
};

TEST_F(TreeViewTest, ExpansionIsRememberedByIdAcrossNewTrees) {
  tree->SetRootNodes(Forest());
  Lay();
  EXPECT_EQ(Ids(), u"A A1 A2 B C C1 ");
  EXPECT_TRUE(tree->VerticalBarShown());  // six rows of 28 in 140
  // The user collapses A (its arrow) and opens B, whose children are asked for once.
  Press(RowMiddle(0, 12));
  Release(RowMiddle(0, 12));
  EXPECT_EQ(Ids(), u"A B C C1 ");
  Lay();
  EXPECT_FALSE(tree->VerticalBarShown());  // the rows fit: no bar
  Press(RowMiddle(1, 12));
  Release(RowMiddle(1, 12));
  EXPECT_EQ(requested, (std::vector<std::u16string>{u"B"}));
  // A rebuilt tree keeps A collapsed and B open, asking for B's children again.
  tree->SetRootNodes(Forest());
  EXPECT_EQ(Ids(), u"A B C C1 ");
  EXPECT_EQ(requested, (std::vector<std::u16string>{u"B", u"B"}));
  EXPECT_TRUE(selections.empty());
  // A visible id cannot be inserted twice; one hidden in a collapsed subtree is not seen.
  EXPECT_FALSE(tree->InsertRootNode(0, Node(u"C1")));
  EXPECT_TRUE(tree->InsertRootNode(9, Node(u"A1")));
  EXPECT_EQ(Ids(), u"A B C C1 A1 ");
  EXPECT_TRUE(tree->RemoveRootNode(u"A1"));
  EXPECT_FALSE(tree->RemoveRootNode(u"A1"));
}

TEST_F(TreeViewTest, ClicksSelectOrToggleOnlyWhenReleasedWhereThePressBegan) {
  tree->SetRootNodes(Forest());
  Lay();
  // C cannot be selected: a click toggles it and reports nothing.
  Press(RowMiddle(4));
  Release(RowMiddle(4));
  EXPECT_EQ(Ids(), u"A A1 A2 B C ");
  EXPECT_TRUE(selections.empty());
  // A press on A1 released over A2 does nothing.
  Press(RowMiddle(1));
  Move(RowMiddle(2));
  Release(RowMiddle(2));
  EXPECT_TRUE(selections.empty());
  Press(RowMiddle(2));
  Release(RowMiddle(2));
  EXPECT_EQ(selections, (std::vector<std::u16string>{u"A2"}));
  EXPECT_EQ(tree->SelectedRow(), 2);
  EXPECT_TRUE(tree->IsRowSelected(2));
}

TEST_F(TreeViewTest, KeysWalkRowsOpenCloseAndClimbToParents) {
  tree->SetRootNodes(Forest());
  Lay();
  std::vector<std::u16string> renames;
  tree->onRenameRequested = [&](const std::u16string& id) { renames.push_back(id); };
  EXPECT_FALSE(Key(vk::kRight));  // no current row
  EXPECT_TRUE(Key(vk::kUp));      // none selected: the first row
  EXPECT_EQ(tree->SelectedId(), u"A");
  EXPECT_TRUE(Key(vk::kRight));  // expanded: on to its first child
  EXPECT_EQ(tree->SelectedId(), u"A1");
  EXPECT_TRUE(Key(vk::kLeft));  // a leaf: up to its parent
  EXPECT_EQ(tree->SelectedId(), u"A");
  EXPECT_TRUE(Key(vk::kLeft));  // expanded: closes
  EXPECT_EQ(Ids(), u"A B C C1 ");
  EXPECT_TRUE(Key(vk::kRight));
  EXPECT_EQ(Ids(), u"A A1 A2 B C C1 ");
  for (int i = 0; i < 4; ++i) Key(vk::kDown);
  EXPECT_EQ(tree->SelectedId(), u"C");  // selected without a report: C is not selectable
  EXPECT_TRUE(Key(vk::kF2));
  EXPECT_TRUE(renames.empty());
  Key(vk::kDown);
  EXPECT_TRUE(Key(vk::kDown));  // the last row: handled, no change
  EXPECT_EQ(tree->SelectedId(), u"C1");
  EXPECT_TRUE(Key(vk::kF2));
  EXPECT_EQ(renames, (std::vector<std::u16string>{u"C1"}));
  EXPECT_EQ(selections, (std::vector<std::u16string>{u"A", u"A1", u"A", u"A1", u"A2", u"B", u"C1"}));
  EXPECT_EQ(tree->RowAccessibleName(5), u"C1");
  tree->Rows()[5].node->count = 3;
  tree->Rows()[5].node->detail = u"Offline";
  EXPECT_EQ(tree->RowAccessibleName(5), u"C1 (3), Offline");
  EXPECT_TRUE(tree->RowAccessibleName(6).empty());
}

TEST_F(TreeViewTest, TheWheelEasesThreeRowsANotchFromTheRunningTarget) {
  std::vector<std::shared_ptr<TreeNode>> many;
  for (int i = 0; i < 40; ++i) many.push_back(Node(u"N" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + std::u16string(1, static_cast<char16_t>(u'0' + i / 26))));
  tree->SetRootNodes(many);
  Lay();
  EXPECT_TRUE(tree->VerticalBarShown());
  PointerEvent wheel;
  wheel.position = {50, 50};
  wheel.wheelDelta[0] = -1;
  ASSERT_TRUE(tree->OnPointerWheel(wheel));
  tree->Advance(0.02);
  EXPECT_GT(tree->ScrollOffset(), 0);
  EXPECT_LT(tree->ScrollOffset(), 84);
  tree->OnPointerWheel(wheel);  // continues from the running target
  tree->Advance(1);
  EXPECT_FLOAT_EQ(tree->ScrollOffset(), 168);
  // Selecting a row by keyboard brings it into view.
  tree->SelectRow(39);
  EXPECT_FLOAT_EQ(tree->ScrollOffset(), 40 * 28 - 140);
}

TEST_F(TreeViewTest, RowsPaintSelectionArrowsCountsAndStatus) {
  testing::ScopedChromePartLog parts;
  auto forest = Forest();
  forest[0]->count = 12;
  forest[2]->status = 3;
  tree->SetRootNodes(forest);
  tree->SetSelectedId(u"A", false);
  Lay();
  RecordingRenderer renderer;
  tree->OnPaint(renderer);
  const std::vector<std::string> calls = renderer.TakeCalls();
  EXPECT_EQ(parts->OfPart(21).size(), 1u);  // the selected row
  EXPECT_EQ(parts->OfPart(23).size(), 3u);  // A, B and C can open
  size_t counts = 0, icons = 0;
  std::string label;
  for (const std::string& c : calls) {
    counts += c.rfind("DrawText \"12\"", 0) == 0 ? 1 : 0;
    icons += c.rfind("DrawIcon", 0) == 0 && c.find("#FF5C6AC2") != std::string::npos ? 1 : 0;
    if (c.rfind("DrawText \"A\"", 0) == 0) label = c;
  }
  EXPECT_EQ(counts, 1u);
  EXPECT_EQ(icons, 1u);  // the failed status, in the error colour at 0.76
  EXPECT_NE(label.find(" bold "), std::string::npos) << label;
}

}  // namespace
}  // namespace crl::ui
