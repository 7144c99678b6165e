#include "ui/settings/settings_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/scroll_viewer.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/settings/appearance_pickers.h"
#include "ui/settings/tests/appearance_fixture.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

class SettingsFormTest : public testing::AppearanceTest {
 protected:
  SettingsFormTest() {
    host = std::make_shared<AnchorPanel>();
    form = CreateSettingsForm(host, u"FormScroll");
  }
  // The row that holds a control: the control's parent.
  static Element* RowOf(const std::shared_ptr<Element>& control) { return control->Parent(); }

  std::shared_ptr<AnchorPanel> host;
  std::shared_ptr<SettingsForm> form;
};

TEST_F(SettingsFormTest, RowsTakeTheirLayoutAndHeightFromTheWidth) {
  auto combo = form->AddChoice(u"Pick", u"Pick", u"Chooses.", {u"a", u"b"}, 0, nullptr, 260);
  Element* row = RowOf(combo);
  ASSERT_NE(row, nullptr);
  struct Case {
    float width;
    int32_t layout;
    float height;
  };
  // Wide: max(34, 2 x 16 + 32 + 4); compact: max(34, 2.4 x 44 + 2); stacked: 44 + 28 + 34 + 16 + 8.
  const Case cases[] = {{1000, 0, 68}, {460, 0, 68}, {459, 1, 107.6f}, {128, 1, 107.6f},
                        {127, 2, 130}, {60, 2, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(SettingsRowLayout(c.width, 260), c.layout);
    EXPECT_NEAR(row->Measure({0, c.width, 0, 1e9f}).height, c.height, 0.01f);
  }
  row->Measure({0, 460, 0, 1e9f});
  row->Arrange({0, 0, 460, 68});
  EXPECT_FLOAT_EQ(combo->bounds.x, 200);
  EXPECT_FLOAT_EQ(combo->bounds.width, 260);
  EXPECT_FLOAT_EQ(combo->bounds.y, 17);
  row->Measure({0, 300, 0, 1e9f});
  row->Arrange({0, 0, 300, 107.6f});
  EXPECT_LE(combo->bounds.width, 0.52f * (300 - 12) + 0.01f);
  EXPECT_FLOAT_EQ(combo->bounds.x + combo->bounds.width, 300);
  row->Measure({0, 100, 0, 1e9f});
  row->Arrange({0, 0, 100, 130});
  EXPECT_FLOAT_EQ(combo->bounds.width, 100);
  EXPECT_FLOAT_EQ(combo->bounds.y, 130 - 4 - 34);
}

TEST_F(SettingsFormTest, ARowWhosePredicateTurnsFalseHidesAndComesBack) {
  bool show = true;
  auto box = form->AddToggle(u"T", u"Toggle", u"Flips.", false, nullptr, [&] { return show; });
  Element* row = RowOf(box);
  EXPECT_GT(row->Measure({0, 500, 0, 1e9f}).height, 0);
  show = false;
  const Size hidden = row->Measure({0, 500, 0, 1e9f});
  EXPECT_EQ(hidden.width, 0);
  EXPECT_EQ(hidden.height, 0);
  for (const auto& child : row->Children()) EXPECT_FALSE(child->visible);
  show = true;
  EXPECT_GT(row->Measure({0, 500, 0, 1e9f}).height, 0);
  for (const auto& child : row->Children()) EXPECT_TRUE(child->visible);
}

TEST_F(SettingsFormTest, BuildingAPageNeverCallsTheCallerBack) {
  int calls = 0;
  auto combo = form->AddChoice(u"C", u"Choice", u"", {u"a", u"b"}, 1, [&](int32_t) { ++calls; }, 200);
  auto number = form->AddNumber(u"N", u"Number", u"", 5, 0, 10, 1, 0, u"pt", [&](double) { ++calls; });
  auto text = form->AddText(u"X", u"Text", u"", u"hello", u"type", [&](const std::u16string&) { ++calls; });
  auto toggle = form->AddToggle(u"B", u"Toggle", u"", true, [&](bool) { ++calls; });
  auto path = form->AddPath(u"P", u"Path", u"", u"/tmp/a", u"choose", PathFieldKind::kFolder,
                            [&](const std::u16string&) { ++calls; }, nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(combo->selectedIndex, 1);
  EXPECT_DOUBLE_EQ(number->value, 5);
  EXPECT_TRUE(number->commitOnFocusLoss);
  EXPECT_EQ(text->Text(), u"hello");
  EXPECT_TRUE(toggle->checked);
  EXPECT_EQ(toggle->text, u"Enabled");
  EXPECT_EQ(path->Path(), u"/tmp/a");
  EXPECT_EQ(path->textBox->automationId, u"P");
  EXPECT_EQ(path->textBox->accessibleName, u"Path");
  EXPECT_EQ(RowOf(combo)->automationId, u"SettingsRow.Choice");
  text->SetText(u"changed");
  toggle->onChange(false);
  EXPECT_EQ(calls, 2);
}

TEST_F(SettingsFormTest, BrowsingHandsTheFieldToTheCallerWhileItLives) {
  PathField* seen = nullptr;
  auto path = form->AddPath(u"P", u"Path", u"", u"", u"", PathFieldKind::kFile, nullptr,
                            [&](PathField& field) { seen = &field; });
  ASSERT_TRUE(path->onBrowse);
  const auto browse = path->onBrowse;
  browse();
  EXPECT_EQ(seen, path.get());
  seen = nullptr;
  host->ClearChildren();
  form.reset();
  path.reset();
  browse();
  EXPECT_EQ(seen, nullptr);
}

TEST_F(SettingsFormTest, ThemeChoiceSelectsAndAppliesThemes) {
  std::string reported;
  auto none = form->AddThemeChoice(u"T1", "no-such", nullptr,
                                   [](const NamedTheme& t) { return t.id == "machi"; });
  EXPECT_EQ(none->selectedIndex, -1);
  EXPECT_EQ(none->items.size(), 1u);
  auto fallback = form->AddThemeChoice(u"T2", "no-such", nullptr);
  EXPECT_EQ(fallback->selectedIndex, 0);  // "default", the theme in force
  auto combo = form->AddThemeChoice(u"T3", "machi", [&](const std::string& id) { reported = id; });
  int32_t machi = -1;
  for (size_t i = 0; i < ThemePresets().size(); ++i) {
    if (ThemePresets()[i].id == "machi") machi = static_cast<int32_t>(i);
  }
  EXPECT_EQ(combo->selectedIndex, machi);
  combo->onSelectionChanged(99);
  EXPECT_EQ(reported, "");
  SetDecoration("none");
  combo->onSelectionChanged(machi);
  EXPECT_EQ(reported, "machi");
  EXPECT_EQ(CurrentThemeId(), "machi");
  EXPECT_EQ(StoredDecorationId(), "");
  EXPECT_TRUE(DockGuttersEnabled());
}

TEST_F(SettingsFormTest, LanguageChoiceListsNativeNamesAndFallsBackToSystemDefault) {
  auto empty = form->AddLanguageChoice(u"L1", u"", nullptr);
  auto unknown = form->AddLanguageChoice(u"L2", u"xx", nullptr);
  EXPECT_EQ(empty->selectedIndex, 0);
  EXPECT_EQ(unknown->selectedIndex, 0);
  EXPECT_TRUE(empty->literalItems);
  std::u16string chosen;
  auto combo = form->AddLanguageChoice(u"L3", u"de", [&](const std::u16string& c) { chosen = c; });
  ASSERT_GT(combo->selectedIndex, 0);
  EXPECT_EQ(platform::UiLanguages()[static_cast<size_t>(combo->selectedIndex)].code, u"de");
  combo->onSelectionChanged(0);
  EXPECT_EQ(chosen, u"auto");
  EXPECT_EQ(platform::CurrentLanguageSetting(), u"auto");
}

TEST_F(SettingsFormTest, GroupsNotesAndPickersNestAsBuilt) {
  auto note = form->AddNote(u"Careful", true);
  ASSERT_TRUE(form->currentGroup);
  EXPECT_EQ(form->currentGroup->automationId, u"SettingsFormGroup");
  EXPECT_EQ(note->foregroundToken, style_token::warning);
  EXPECT_EQ(note->minimumSize.height, 42);
  auto wallpaper = form->AddWallpaperPicker(u"W", "none", nullptr);
  auto accent = form->AddAccentColorPicker(u"A", "preset", nullptr);
  EXPECT_EQ(accent->Parent(), wallpaper.get());
  EXPECT_EQ(static_cast<WallpaperPicker&>(*wallpaper).accentChild, accent);
  form->AddWallpaperPicker(u"W2", "none", nullptr);
  form->AddGroup(u"Colors", u"");
  EXPECT_EQ(form->currentGroup->automationId, u"SettingsFormGroup.Colors");
  auto alone = form->AddAccentColorPicker(u"A2", "preset", nullptr);
  EXPECT_EQ(alone->Parent(), form->currentGroup.get());
}

TEST_F(SettingsFormTest, CreateSettingsFormReplacesTheHostsContent) {
  EXPECT_EQ(CreateSettingsForm(nullptr, u"X"), nullptr);
  ASSERT_EQ(host->Children().size(), 1u);
  auto* viewer = dynamic_cast<ScrollViewer*>(host->Children()[0].get());
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->automationId, u"FormScroll");
  EXPECT_EQ(viewer->content, form);
  auto again = CreateSettingsForm(host, u"Other");
  ASSERT_EQ(host->Children().size(), 1u);
  EXPECT_EQ(host->Children()[0]->automationId, u"Other");
}

TEST_F(SettingsFormTest, ShowWhenRulesRunAtEveryMeasure) {
  auto label = std::make_shared<Label>(u"x");
  bool show = false;
  form->ShowWhen(label, [&] { return show; });
  form->ShowWhen(nullptr, [] { return true; });
  EXPECT_EQ(form->visibilityRules.size(), 1u);
  form->Measure({0, 400, 0, 1e9f});
  EXPECT_FALSE(label->visible);
  show = true;
  form->Measure({0, 401, 0, 1e9f});
  EXPECT_TRUE(label->visible);
}

// --- Pickers -------------------------------------------------------------------------------------

class AppearancePickersTest : public testing::AppearanceTest {};

TEST_F(AppearancePickersTest, WallpaperTilesFollowTheThemeFamily) {
  ASSERT_TRUE(SetTheme("macintosh"));
  auto picker = std::make_shared<WallpaperPicker>(u"W", "none", nullptr);
  const std::vector<std::string> ids = picker->TileIds();
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0], "none");
  std::vector<std::u16string> names;
  for (const DecorationInfo& d : CurrentWallpaperFamily()) names.emplace_back(d.displayName);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Writer's Desk", u"Desk Typewriter",
                                                  u"Paper Notebooks", u"Office Desk"}));
  const Size wide = picker->Measure({0, 5 * 48 + 4 * 4, 0, 1e9f});
  EXPECT_EQ(picker->columns, 5);
  const Size narrow = picker->Measure({0, 2 * 48 + 4, 0, 1e9f});
  EXPECT_EQ(picker->columns, 2);
  EXPECT_GT(narrow.height, wide.height);
}

TEST_F(AppearancePickersTest, WallpaperChoicesApplyAndReport) {
  ASSERT_TRUE(SetTheme("machi"));
  std::vector<std::string> reported;
  auto picker = std::make_shared<WallpaperPicker>(u"W", "machi", [&](const std::string& id) {
    reported.push_back(id);
  });
  picker->Measure({0, 400, 0, 1e9f});
  SetBareDockTabStrip(true);
  picker->Select(picker->CurrentIndex());
  EXPECT_TRUE(reported.empty());
  picker->Select(2);
  EXPECT_EQ(reported, (std::vector<std::string>{"machi-aurora"}));
  EXPECT_TRUE(DockGuttersEnabled());
  EXPECT_TRUE(BareDockTabStripSetting());
  picker->Select(0);
  EXPECT_EQ(reported.back(), "none");
  EXPECT_FALSE(DockGuttersEnabled());
  EXPECT_FALSE(BareDockTabStripSetting());
  picker->Select(9);
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(AppearancePickersTest, WallpaperKeysWrapOverTheWholeTileList) {
  ASSERT_TRUE(SetTheme("machi"));  // five wallpapers: six tiles
  auto picker = std::make_shared<WallpaperPicker>(u"W", "none", nullptr);
  KeyEvent down{vk::kDown, 0, 0, false};
  EXPECT_FALSE(picker->OnKeyDown(down));  // nothing before the first measure
  picker->Measure({0, 3 * 48 + 2 * 4 + 1, 0, 1e9f});
  ASSERT_EQ(picker->columns, 3);
  struct Case {
    int32_t from, key, to;
  };
  const Case cases[] = {{4, vk::kDown, 1}, {1, vk::kUp, 4}, {0, vk::kLeft, 5}, {5, vk::kRight, 0},
                        {3, vk::kHome, 0}, {0, vk::kEnd, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.key);
    picker->selectedId = picker->TileIds()[static_cast<size_t>(c.from)];
    KeyEvent e{c.key, 0, 0, false};
    EXPECT_TRUE(picker->OnKeyDown(e));
    EXPECT_EQ(picker->CurrentIndex(), c.to);
  }
}

TEST_F(AppearancePickersTest, WallpaperFollowsAThemeChangedElsewhere) {
  ASSERT_TRUE(SetTheme("machi"));
  auto picker = std::make_shared<WallpaperPicker>(u"W", "machi-neon", nullptr);
  picker->Measure({0, 400, 0, 1e9f});
  EXPECT_EQ(picker->selectedId, "machi-neon");
  ASSERT_TRUE(SetTheme("macintosh"));
  picker->Measure({0, 401, 0, 1e9f});
  EXPECT_EQ(picker->selectedId, std::string(DefaultDecorationForTheme("macintosh")));
}

TEST_F(AppearancePickersTest, AccentPickerShowsTheLiveChoiceAndNamesIt) {
  ASSERT_TRUE(SetTheme("machi"));
  auto offered = std::make_shared<AccentColorPicker>(u"A", "gold", nullptr);
  EXPECT_EQ(offered->accentId, "preset");  // the live choice, not the constructor's value
  ASSERT_TRUE(SetAccent("aqua"));
  auto live = std::make_shared<AccentColorPicker>(u"A", "gold", nullptr);
  EXPECT_EQ(live->accentId, "aqua");
  std::string reported;
  live->onChange = [&](const std::string& id) { reported = id; };
  live->Select(1);
  EXPECT_EQ(reported, "leaf");
  EXPECT_EQ(CurrentAccentId(), "leaf");
  EXPECT_EQ(live->accessibleName, u"Accent Color, Leaf");
  EXPECT_EQ(live->tooltipText, u"Accent Color: Leaf");
  struct Case {
    int32_t from, key, to;
  };
  const Case cases[] = {{0, vk::kLeft, 3}, {3, vk::kRight, 0}, {1, vk::kUp, 0}, {2, vk::kEnd, 3},
                        {3, vk::kHome, 0}};
  for (const Case& c : cases) {
    live->Select(c.from);
    KeyEvent e{c.key, 0, 0, false};
    EXPECT_TRUE(live->OnKeyDown(e));
    EXPECT_EQ(live->CurrentIndex(), c.to);
  }
}

TEST_F(AppearancePickersTest, AccentSwatchesAreRightAligned) {
  auto picker = std::make_shared<AccentColorPicker>(u"A", "preset", nullptr);
  EXPECT_FLOAT_EQ(picker->Measure({0, 300, 0, 1e9f}).height, 32);
  picker->Arrange({0, 0, 300, 32});
  ASSERT_EQ(picker->cellRects.size(), 4u);
  EXPECT_FLOAT_EQ(picker->cellRects[3].x + 24, 300);
  EXPECT_FLOAT_EQ(picker->cellRects[0].x, 300 - (3 * 8 + 4 * 24));
  EXPECT_EQ(picker->SwatchAt({picker->cellRects[2].x, picker->cellRects[2].y}), 2);
  EXPECT_EQ(picker->SwatchAt({picker->cellRects[2].x + 24, picker->cellRects[2].y}), -1);
  PointerEvent e;
  e.position = {picker->cellRects[2].x + 3, picker->cellRects[2].y + 3};
  EXPECT_TRUE(picker->OnPointerMove(e));
  EXPECT_EQ(picker->hoveredCell, 2);
  EXPECT_TRUE(picker->OnPointerLeave(e));
  EXPECT_FALSE(picker->OnPointerLeave(e));
  EXPECT_TRUE(picker->OnPointerDown(e));
  EXPECT_EQ(picker->CurrentIndex(), 2);
  e.position = {1, 1};
  EXPECT_FALSE(picker->OnPointerDown(e));
  EXPECT_EQ(picker->CurrentIndex(), 2);
}

TEST_F(AppearancePickersTest, PickersPaintTilesSwatchesAndRingsOnlyWhenFocused) {
  ASSERT_TRUE(SetTheme("machi"));
  auto wallpaper = std::make_shared<WallpaperPicker>(u"W", "machi", nullptr);
  RecordingRenderer renderer;
  wallpaper->OnPaint(renderer);
  EXPECT_TRUE(renderer.TakeCalls().empty());  // nothing before the first measure
  wallpaper->Measure({0, 400, 0, 1e9f});
  wallpaper->Arrange({0, 0, 400, wallpaper->desiredSize.height});
  const auto count = [](const std::vector<std::string>& calls, const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  wallpaper->OnPaint(renderer);
  std::vector<std::string> calls = renderer.TakeCalls();
  EXPECT_EQ(count(calls, "DrawDecoration"), 5);  // the None tile is the window background
  EXPECT_EQ(count(calls, "DrawRoundedRect"), 6);
  EXPECT_EQ(count(calls, "PushClip"), 6);
  const size_t ringsBefore = static_cast<size_t>(count(calls, "DrawRect") + count(calls, "DrawRoundedRect"));
  wallpaper->SetFocused(true);
  wallpaper->OnPaint(renderer);
  calls = renderer.TakeCalls();
  EXPECT_GT(static_cast<size_t>(count(calls, "DrawRect") + count(calls, "DrawRoundedRect")), ringsBefore);
  wallpaper->SetFocused(false);

  auto accent = std::make_shared<AccentColorPicker>(u"A", "preset", nullptr);
  accent->Measure({0, 300, 0, 1e9f});
  accent->Arrange({0, 0, 300, 32});
  accent->OnPaint(renderer);
  calls = renderer.TakeCalls();
  EXPECT_EQ(count(calls, "FillRoundedRect"), 4);
  EXPECT_EQ(count(calls, "DrawRoundedRect"), 4);
}

}  // namespace
}  // namespace crl::ui
