#include "ui/dock/dock_node.h"

#include <gtest/gtest.h>

#include "ui/dock/tests/dock_test_nodes.h"

namespace crl::ui::dock {
namespace {

using platform::Json;

Json Parse(const char* text) {
  Json j;
  EXPECT_TRUE(Json::Parse(text, &j)) << text;
  return j;
}

TEST(DockNodeTest, BuildersClampAndCollapse) {
  EXPECT_EQ(DockNode::MakeSplit(false, 0.3f, nullptr, nullptr), nullptr);
  DockNodePtr only = DockNode::MakeSplit(false, 0.3f, Tabs({u"a"}), nullptr);
  ASSERT_TRUE(only);
  EXPECT_TRUE(only->IsGroup());
  struct Case {
    float in;
    float out;
  };
  for (const Case& c : {Case{0.01f, 0.05f}, Case{0.95f, 0.95f}, Case{2, 0.95f}, Case{0.4f, 0.4f}}) {
    EXPECT_FLOAT_EQ(DockNode::MakeSplit(true, c.in, Tabs({u"a"}), Tabs({u"b"}))->ratio, c.out);
  }
  EXPECT_EQ(Tabs({u"a", u"b"}, 7)->active, 1);
  EXPECT_EQ(Tabs({u"a", u"b"}, -3)->active, 0);
  EXPECT_EQ(Tabs({}, 3)->active, 0);
}

TEST(DockNodeTest, FromJsonReadsForgivingly) {
  struct Case {
    const char* json;
    const char* expectedJson;  // null: nothing readable
  };
  const Case cases[] = {
      {R"({"kind":"tabs","panels":[]})", nullptr},
      {R"({"kind":"tabs","panels":["a",7,""]})", R"({"active":0,"kind":"tabs","panels":["a"]})"},
      {R"({"kind":"tabs","panels":["a","b","c"],"active":1.5})",
       R"({"active":2,"kind":"tabs","panels":["a","b","c"]})"},
      {R"({"kind":"tabs","panels":["a"],"active":-3})", R"({"active":0,"kind":"tabs","panels":["a"]})"},
      {R"({"kind":"split","first":5,"second":{"kind":"tabs","panels":["b"]}})",
       R"({"active":0,"kind":"tabs","panels":["b"]})"},
      {R"({"kind":"split","orientation":"Vertical","ratio":2,"first":{"kind":"tabs","panels":["a"]},"second":{"kind":"tabs","panels":["b"]}})",
       R"({"first":{"active":0,"kind":"tabs","panels":["a"]},"kind":"split","orientation":"horizontal","ratio":0.94999998807907104,"second":{"active":0,"kind":"tabs","panels":["b"]}})"},
      {R"({"kind":"pane"})", nullptr},
      {R"([1,2])", nullptr},
  };
  for (const Case& c : cases) {
    DockNodePtr node = DockNode::FromJson(Parse(c.json));
    if (!c.expectedJson) {
      EXPECT_EQ(node, nullptr) << c.json;
      continue;
    }
    ASSERT_TRUE(node) << c.json;
    EXPECT_EQ(DockNode::ToJson(node.get()).Dump(), c.expectedJson) << c.json;
  }
  // Missing and zero ratios.
  EXPECT_FLOAT_EQ(DockNode::FromJson(Parse(R"({"kind":"split","first":{"kind":"tabs","panels":["a"]},"second":{"kind":"tabs","panels":["b"]}})"))->ratio, 0.5f);
  EXPECT_FLOAT_EQ(DockNode::FromJson(Parse(R"({"kind":"split","ratio":0,"first":{"kind":"tabs","panels":["a"]},"second":{"kind":"tabs","panels":["b"]}})"))->ratio, 0.05f);
}

TEST(DockNodeTest, DeeplyNestedFilesAreCutAtTheDepthLimit) {
  // A chain of splits, each with a tab group beside the next split: 200 levels deep, built
  // directly as a value (the text reader has its own, lower nesting limit).
  Json node = Parse(R"({"kind":"tabs","panels":["deepest"]})");
  for (int i = 199; i >= 0; --i) {
    Json split = Json::MakeObject();
    split.Set("kind", "split");
    split.Set("first", Json::MakeObject());
    split.Set("second", std::move(node));
    Json group = Json::MakeObject();
    group.Set("kind", "tabs");
    Json panels = Json::MakeArray();
    panels.Append(Json("p" + std::to_string(i)));
    group.Set("panels", std::move(panels));
    split.Set("first", std::move(group));
    node = std::move(split);
  }
  DockNodePtr tree = DockNode::FromJson(node);
  ASSERT_TRUE(tree);
  std::vector<std::u16string> ids;
  DockNode::CollectPanels(tree.get(), ids);
  EXPECT_FALSE(DockNode::ContainsPanel(tree.get(), u"deepest"));
  EXPECT_TRUE(DockNode::ContainsPanel(tree.get(), u"p0"));
  EXPECT_LE(ids.size(), static_cast<size_t>(kMaxDockDepth));
  int depth = 0;
  for (const DockNode* n = tree.get(); n; n = n->second.get()) ++depth;
  EXPECT_LE(depth, kMaxDockDepth);
}

TEST(DockNodeTest, RemoveCollapsesAndKeepsTheActiveTabSensible) {
  DockNodePtr root = DockNode::MakeSplit(false, 0.3f, Tabs({u"a"}), Tabs({u"b", u"c"}));
  EXPECT_TRUE(DockNode::RemovePanel(root, u"a"));
  ASSERT_TRUE(root->IsGroup());
  EXPECT_EQ(root->panelIds, (std::vector<std::u16string>{u"b", u"c"}));
  struct Case {
    int32_t active;
    const char16_t* removed;
    int32_t expected;
  };
  for (const Case& c : {Case{2, u"c", 1}, Case{1, u"d", 1}, Case{0, u"a", 0}}) {
    DockNodePtr g = Tabs({u"a", u"b", u"c", u"d"}, c.active);
    EXPECT_TRUE(DockNode::RemovePanel(g, c.removed));
    EXPECT_EQ(g->active, c.expected) << c.active;
  }
  EXPECT_FALSE(DockNode::RemovePanel(root, u"zz"));
}

TEST(DockNodeTest, InsertDocksBesideOrIntoTheTarget) {
  DockNodePtr empty;
  EXPECT_TRUE(DockNode::InsertPanel(empty, u"a", nullptr, kZoneBottom));
  EXPECT_TRUE(empty->IsGroup());
  EXPECT_FALSE(DockNode::InsertPanel(empty, u"b", nullptr, kZoneNone));
  EXPECT_FALSE(DockNode::InsertPanel(empty, u"", nullptr, kZoneLeft));
  DockNodePtr root = DockNode::MakeSplit(true, 0.5f, Tabs({u"a"}), Tabs({u"b"}));
  EXPECT_TRUE(DockNode::InsertPanel(root, u"c", root.get(), kZoneCenter));  // split: Left
  ASSERT_TRUE(root->IsSplit());
  EXPECT_FALSE(root->vertical);
  EXPECT_EQ(root->first->panelIds, (std::vector<std::u16string>{u"c"}));
  DockNode* b = DockNode::FindGroup(root.get(), u"b");
  EXPECT_TRUE(DockNode::InsertPanel(root, u"d", b, kZoneCenter));
  EXPECT_EQ(b->panelIds, (std::vector<std::u16string>{u"b", u"d"}));
  EXPECT_EQ(b->active, 1);
}

TEST(DockNodeTest, MoveRefusesSplittingALoneGroupOffItself) {
  DockNodePtr root = DockNode::MakeSplit(false, 0.5f, Tabs({u"a"}), Tabs({u"b"}));
  DockNodePtr before = DockNode::Clone(root.get());
  DockNode* a = DockNode::FindGroup(root.get(), u"a");
  EXPECT_FALSE(DockNode::MovePanel(root, u"a", a, kZoneRight));
  EXPECT_TRUE(DockNode::Equals(root.get(), before.get()));
  DockNode* b = DockNode::FindGroup(root.get(), u"b");
  EXPECT_TRUE(DockNode::MovePanel(root, u"a", b, kZoneCenter));
  ASSERT_TRUE(root->IsGroup());
  EXPECT_EQ(root->panelIds, (std::vector<std::u16string>{u"b", u"a"}));
}

TEST(DockNodeTest, ReorderTabCountsTheIndexBeforeTheMove) {
  struct Case {
    int32_t index;
    bool moved;
    std::vector<std::u16string> order;
  };
  const Case cases[] = {
      {2, true, {u"b", u"a", u"c", u"d"}},
      {9, true, {u"b", u"c", u"d", u"a"}},
      {0, false, {u"a", u"b", u"c", u"d"}},
      {1, false, {u"a", u"b", u"c", u"d"}},
  };
  for (const Case& c : cases) {
    DockNodePtr g = Tabs({u"a", u"b", u"c", u"d"}, 3);
    EXPECT_EQ(DockNode::ReorderTab(g.get(), u"a", c.index), c.moved) << c.index;
    EXPECT_EQ(g->panelIds, c.order) << c.index;
  }
}

TEST(DockNodeTest, EqualsToleratesTinyRatioDifferencesAndJsonRoundTrips) {
  DockNodePtr a = DockNode::MakeSplit(false, 0.5f, Tabs({u"x"}), Tabs({u"y"}));
  DockNodePtr b = DockNode::MakeSplit(false, 0.5009f, Tabs({u"x"}), Tabs({u"y"}));
  DockNodePtr c = DockNode::MakeSplit(false, 0.502f, Tabs({u"x"}), Tabs({u"y"}));
  EXPECT_TRUE(DockNode::Equals(a.get(), b.get()));
  EXPECT_FALSE(DockNode::Equals(a.get(), c.get()));
  DockNodePtr saved = DockNode::MakeSplit(false, 0.25f, Tabs({u"effects", u"history"}, 1),
                                          Tabs({u"meters"}));
  DockNodePtr back = DockNode::FromJson(DockNode::ToJson(saved.get()));
  EXPECT_TRUE(DockNode::Equals(saved.get(), back.get()));
  EXPECT_EQ(DockNode::ToJson(DockNode::MakeSplit(true, 0.3f, Tabs({u"a"}), Tabs({u"b"})).get())
                .Member("ratio")
                .DoubleOr(0),
            static_cast<double>(0.3f));
  EXPECT_EQ(FirstActivePanelId(saved.get()), u"history");
}

}  // namespace
}  // namespace crl::ui::dock
