#include "ui/dock/workspace_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temp_folder.h"
#include "ui/dock/tests/dock_test_nodes.h"

namespace crl::ui::dock {
namespace {

using platform::Json;

WorkspaceStore MakeStore() {
  WorkspaceStore store;
  store.SetPresets({{u"Edit", [] { return DockNode::MakeSplit(false, 0.3f, Tabs({u"project"}), Tabs({u"timeline"})); }},
                    {u"Color", [] { return Tabs({u"viewer"}); }}});
  store.ResetToPresets();
  return store;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::u16string> PanelsOf(const WorkspaceWindow& w) {
  std::vector<std::u16string> ids;
  DockNode::CollectPanels(w.layout.get(), ids);
  return ids;
}

TEST(NormalizeWindowsTest, OneMainFirstAndEveryPanelOnce) {
  WindowList list;
  WorkspaceWindow floating;
  floating.layout = DockNode::MakeSplit(false, 0.5f, Tabs({u"a"}), Tabs({u"x"}));
  WorkspaceWindow main1;
  main1.layout = Tabs({u"a", u"b"});
  main1.main = true;
  WorkspaceWindow main2;
  main2.layout = Tabs({u"b"});
  main2.main = true;
  WorkspaceWindow empty;
  list.push_back(std::move(floating));
  list.push_back(std::move(main1));
  list.push_back(std::move(empty));
  list.push_back(std::move(main2));
  NormalizeWindows(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].main);
  EXPECT_FALSE(list[1].main);
  EXPECT_EQ(PanelsOf(list[0]), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(PanelsOf(list[1]), (std::vector<std::u16string>{u"x"}));
}

TEST(WorkspaceStoreTest, VersionOneFilesLoadIntoSingleWindowWorkspacesAndSaveAsVersionThree) {
  platform::testing::TempFolder dir;
  const auto path = dir.path() / "workspaces.json";
  Write(path, R"({"version":1,"workspaces":[
    {"name":"Edit","layout":{"kind":"tabs","panels":["timeline"]},
     "currentLayout":{"kind":"tabs","panels":["timeline","history"]}},
    {"name":"Mine","layout":{"kind":"tabs","panels":["meters"]}}]})");
  WorkspaceStore store = MakeStore();
  ASSERT_TRUE(store.Load(path));
  EXPECT_EQ(store.LastLoadStatus(), 1);
  ASSERT_EQ(store.Workspaces().size(), 3u);
  EXPECT_TRUE(store.Find(u"Edit")->builtIn);
  EXPECT_FALSE(store.Find(u"Mine")->builtIn);
  EXPECT_EQ(PanelsOf(store.CurrentWindows(u"Edit")[0]),
            (std::vector<std::u16string>{u"timeline", u"history"}));
  EXPECT_EQ(PanelsOf(store.SavedWindows(u"Edit")[0]), (std::vector<std::u16string>{u"timeline"}));
  ASSERT_TRUE(store.Save(path));
  WorkspaceStore again = MakeStore();
  ASSERT_TRUE(again.Load(path));
  const Json saved = again.ToJson();
  EXPECT_EQ(saved.Member("version").IntOr(0), 3);
  EXPECT_TRUE(saved.Member("workspaces").Item(0).Contains("windows"));
  EXPECT_FALSE(saved.Member("workspaces").Item(0).Contains("layout"));
  EXPECT_EQ(PanelsOf(again.CurrentWindows(u"Edit")[0]),
            (std::vector<std::u16string>{u"timeline", u"history"}));
}

TEST(WorkspaceStoreTest, CurrentPanelStateIsReadOnlyFromVersionThree) {
  struct Case {
    int version;
    int64_t expected;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 2}}) {
    platform::testing::TempFolder dir;
    const auto path = dir.path() / "workspaces.json";
    Write(path, R"({"version":)" + std::to_string(c.version) + R"(,"workspaces":[
      {"name":"Edit","windows":[{"main":true,"layout":{"kind":"tabs","panels":["timeline"]}}],
       "panelState":{"timeline":1},"currentPanelState":{"timeline":2}}]})");
    WorkspaceStore store = MakeStore();
    ASSERT_TRUE(store.Load(path));
    EXPECT_EQ(store.PanelStateFor(u"Edit").Member("timeline").IntOr(0), c.expected) << c.version;
  }
}

TEST(WorkspaceStoreTest, RefusedAndDamagedFilesFallBackToTheBackup) {
  platform::testing::TempFolder dir;
  const auto path = dir.path() / "workspaces.json";
  auto bak = path;
  bak += ".bak";
  Write(path, R"({"version":4,"workspaces":[]})");
  Write(bak, R"({"version":3,"workspaces":[{"name":"Kept","windows":[{"main":true,"layout":{"kind":"tabs","panels":["meters"]}}]}]})");
  WorkspaceStore store = MakeStore();
  ASSERT_TRUE(store.Load(path));
  EXPECT_EQ(store.LastLoadStatus(), 2);
  EXPECT_EQ(store.LastLoadError(), "not usable by this version");
  EXPECT_NE(store.Find(u"Kept"), nullptr);

  Write(path, "{\"version\":3,\"workspaces\":[{\"na");
  std::filesystem::remove(bak);
  WorkspaceStore damaged = MakeStore();
  EXPECT_FALSE(damaged.Load(path));
  EXPECT_EQ(damaged.LastLoadStatus(), 4);
  EXPECT_EQ(damaged.Workspaces().size(), 2u);  // the factory forms stay

  WorkspaceStore missing = MakeStore();
  EXPECT_FALSE(missing.Load(dir.path() / "none.json"));
  EXPECT_EQ(missing.LastLoadStatus(), 0);
}

TEST(WorkspaceStoreTest, BrokenPiecesInsideAUsableFileAreDroppedQuietly) {
  platform::testing::TempFolder dir;
  const auto path = dir.path() / "workspaces.json";
  Write(path, R"({"version":3,"workspaces":[
    {"name":"","windows":[{"main":true,"layout":{"kind":"tabs","panels":["a"]}}]},
    {"name":"Nothing","windows":[{"main":true,"layout":{"kind":"nope"}}]},
    {"name":"Two","windows":[
       {"main":false,"layout":{"kind":"tabs","panels":["a","shared"]},"x":10,"y":20,"width":300,"height":200,"maximizedPanel":"a"},
       {"main":true,"layout":{"kind":"tabs","panels":["shared"]}},
       {"main":true,"layout":{"kind":"tabs","panels":["b"]}}]}]})");
  WorkspaceStore store = MakeStore();
  ASSERT_TRUE(store.Load(path));
  EXPECT_EQ(store.Find(u"Nothing"), nullptr);
  const WindowList windows = store.SavedWindows(u"Two");
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(PanelsOf(windows[0]), (std::vector<std::u16string>{u"shared"}));
  EXPECT_TRUE(windows[0].main);
  EXPECT_EQ(PanelsOf(windows[1]), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(windows[1].placement, (PanelWindowPlacement{10, 20, 300, 200}));
  EXPECT_EQ(windows[1].maximizedPanel, u"a");
  EXPECT_FALSE(windows[2].main);
}

TEST(WorkspaceStoreTest, EntriesNamedLikePresetsStayBuiltIn) {
  WorkspaceStore store = MakeStore();
  store.SetSavedLayout(u"Color", Tabs({u"scopes"}));
  EXPECT_TRUE(store.Find(u"Color")->builtIn);
  EXPECT_FALSE(store.Remove(u"Color"));
  store.SetSavedLayout(u"Mine", Tabs({u"a"}));
  EXPECT_TRUE(store.Remove(u"Mine"));
  EXPECT_FALSE(store.Remove(u"Mine"));
  EXPECT_TRUE(store.ResetToFactory(u"Color"));
  EXPECT_EQ(PanelsOf(store.SavedWindows(u"Color")[0]), (std::vector<std::u16string>{u"viewer"}));
  EXPECT_FALSE(store.RevertToSaved(u"Nobody"));
}

TEST(WorkspaceStoreTest, PanelStatesAndTheirFileForm) {
  WorkspaceStore store = MakeStore();
  Json state = Json::MakeObject();
  state.Set("timeline", 5);
  store.SetSavedPanelState(u"Edit", state);
  EXPECT_EQ(store.PanelStateFor(u"Edit"), state);
  store.SetSavedPanelState(u"Edit", Json::MakeObject());
  EXPECT_EQ(store.PanelStateFor(u"Edit"), Json());
  EXPECT_FALSE(store.ToJson().Member("workspaces").Item(0).Contains("panelState"));
  WindowList list = WindowsFromLayout(Tabs({u"a"}));
  WorkspaceWindow floating;
  floating.layout = Tabs({u"b"});
  floating.placement = {5, 5, 0, 100};
  list.push_back(std::move(floating));
  const Json written = WindowsToJson(list);
  EXPECT_FALSE(written.Item(1).Contains("x"));
  EXPECT_FALSE(written.Item(1).Contains("width"));
}

TEST(WorkspaceStoreTest, FallbacksUseTheFirstPreset) {
  WorkspaceStore store = MakeStore();
  EXPECT_EQ(PanelsOf(store.SavedWindows(u"Unknown")[0]),
            (std::vector<std::u16string>{u"project", u"timeline"}));
  WorkspaceStore none;
  EXPECT_TRUE(none.CurrentWindows(u"x").empty());
}

}  // namespace
}  // namespace crl::ui::dock
