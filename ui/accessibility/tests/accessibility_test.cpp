#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/testing/scoped_environment.h"
#include "ui/accessibility/accessibility_provider.h"
#include "ui/accessibility/accessible_queries.h"
#include "ui/core/scroll_bar.h"
#include "ui/core/ui_test_mode.h"
#include "ui/views/list/list_view.h"
#include "ui/views/tabs/tab_bar.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

namespace st = accessibility_status;
namespace ids = accessibility_ids;

// A range of 0 to 1 that records what reaches it.
class Knob : public Element, public AccessibleRangeProvider {
 public:
  int32_t AccessibleRangeRole() const override { return kRoleSlider; }
  AccessibleRange AccessibleRangeSnapshot() const override { return {value, 0, 1, 0.02, 0.1, false, false}; }
  bool CanSetAccessibleRange() const override { return true; }
  bool SetAccessibleRangeValue(double v) override {
    ++sets;
    value = v;
    return true;
  }
  double value = 0.5;
  int sets = 0;
};

class Tabs : public Element {
 public:
  uint64_t AccessibleItemCount() const override { return 3; }
  std::u16string AccessibleItemName(uint64_t i) const override { return i == 0 ? u"One" : u"Other"; }
  Rect AccessibleItemRect(uint64_t i) const override { return {static_cast<float>(i) * 10, 0, 10, 10}; }
  bool IsAccessibleItemSelected(uint64_t i) const override { return i == 1; }
  uint8_t AccessibleItemKind(uint64_t) const override { return 2; }
};

class AccessibilityTest : public ::testing::Test {
 protected:
  AccessibilityTest() {
    SetCurrentBackend(std::make_unique<HeadlessBackend>());
    root_ = std::make_shared<Element>();
    knob_ = std::make_shared<Knob>();
    tabs_ = std::make_shared<Tabs>();
    bar_ = std::make_shared<ScrollBar>(0);
    for (auto e : {std::static_pointer_cast<Element>(knob_), std::static_pointer_cast<Element>(tabs_),
                   std::static_pointer_cast<Element>(bar_)}) {
      ElementLayout l;
      l.anchored = true;
      l.anchorMax[0] = l.anchorMax[1] = 0;
      l.fixedSize[0] = 50;
      l.fixedSize[1] = 20;
      l.offsets[1] = static_cast<float>(root_->Children().size()) * 30;
      e->SetLayout(l);
      root_->AddChild(e);
    }
    window_ = std::make_unique<Window>();
    WindowOptions o;
    o.secondary = true;
    EXPECT_TRUE(window_->Create(u"A11y", 300, 200, o));
    window_->SetContent(root_);
    window_->ShowAndActivate();
    PumpPendingMessages(100);
  }
  ~AccessibilityTest() override {
    window_.reset();
    SetCurrentBackend(nullptr);
  }
  std::shared_ptr<AccessibilityProvider> Of(Element* e, int32_t item = -1) {
    return std::make_shared<AccessibilityProvider>(window_.get(), e, item);
  }

  std::shared_ptr<Element> root_;
  std::shared_ptr<Knob> knob_;
  std::shared_ptr<Tabs> tabs_;
  std::shared_ptr<ScrollBar> bar_;
  std::unique_ptr<Window> window_;
};

TEST_F(AccessibilityTest, RolesAndNamesFollowTheClassAndTheFallbacks) {
  EXPECT_EQ(AccessibleRoleOf(root_.get(), -1, true), kRoleWindow);
  EXPECT_EQ(AccessibleRoleOf(root_.get(), -1, false), kRoleGroup);
  EXPECT_EQ(AccessibleRoleOf(tabs_.get(), 2, false), kRoleTabItem);
  EXPECT_EQ(AccessibleRoleOf(knob_.get(), -1, false), kRoleSlider);
  EXPECT_EQ(AccessibleRoleOf(bar_.get(), -1, false), kRoleScrollBar);
  Element plain;
  plain.SetAutomationId(u"ExportRangeSummary");
  EXPECT_EQ(AccessibleName(&plain, -1, false), u"ExportRangeSummary");
  EXPECT_EQ(AccessibleName(root_.get(), -1, true), u"Corlane");
  plain.SetTooltip(u"Save");
  EXPECT_EQ(AccessibleName(&plain, -1, false), u"Save");
  EXPECT_EQ(AccessibleHelpText(&plain), u"");  // equal to the name
  plain.SetEnabled(false, u"Nothing to save");
  EXPECT_EQ(AccessibleHelpText(&plain), u"Nothing to save");
  AccessibleVariant type;
  ASSERT_EQ(AccessibilityProvider::ForRoot(window_.get())->GetPropertyValue(ids::kControlType, &type), st::kOk);
  EXPECT_EQ(type.number, 50032);
}

TEST(ColorConversionTest, HsvRoundTripsThroughTheWorkedExamples) {
  const Hsva blue = RgbToHsv({0, 0, 1, 1});
  EXPECT_DOUBLE_EQ(blue.h, 240);
  EXPECT_DOUBLE_EQ(blue.s, 1);
  EXPECT_DOUBLE_EQ(blue.v, 1);
  const Hsva grey = RgbToHsv({0.5f, 0.5f, 0.5f, 1});
  EXPECT_DOUBLE_EQ(grey.h, 0);
  EXPECT_DOUBLE_EQ(grey.s, 0);
  EXPECT_DOUBLE_EQ(grey.v, 0.5);
  EXPECT_EQ(HsvToRgb({-120, 1, 1, 1}), (Color{0, 0, 1, 1}));
}

TEST_F(AccessibilityTest, RangeValuesAreClampedAndNonFiniteValuesRefusedInEveryBranch) {
  auto knob = Of(knob_.get());
  EXPECT_EQ(knob->RangeSetValue(1.5), st::kOk);
  EXPECT_DOUBLE_EQ(knob_->value, 1);
  const int sets = knob_->sets;
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(knob->RangeSetValue(bad), st::kInvalidArg);
    EXPECT_FALSE(SetAccessibleRangeValue(knob_.get(), bad));
  }
  EXPECT_EQ(knob_->sets, sets);
  bar_->SetRange(1000, 100);
  bar_->SetValue(40, false);
  auto bar = Of(bar_.get());
  EXPECT_EQ(bar->RangeSetValue(std::nan("")), st::kInvalidArg);
  EXPECT_FLOAT_EQ(bar_->value, 40);
  EXPECT_EQ(bar->RangeSetValue(200), st::kOk);
  EXPECT_FLOAT_EQ(bar_->value, 200);
  bool readOnly = true;
  EXPECT_EQ(bar->RangeIsReadOnly(&readOnly), st::kNotSupported);
  bar_->SetRange(100, 150);
  double maximum = -1;
  EXPECT_EQ(bar->RangeMaximum(&maximum), st::kOk);
  EXPECT_EQ(maximum, 0);
  EXPECT_EQ(Of(root_.get())->RangeSetValue(1), st::kNotSupported);
  knob_->SetEnabled(false);
  EXPECT_EQ(knob->RangeSetValue(0.3), st::kElementNotEnabled);
}

TEST_F(AccessibilityTest, ProvidersOfReplacedContentAreNoLongerAvailable) {
  auto old = Of(knob_.get());
  std::array<int32_t, 4> id{};
  ASSERT_EQ(old->GetRuntimeId(&id), st::kOk);
  EXPECT_EQ(id[3], 0);
  ASSERT_EQ(Of(tabs_.get(), 4)->GetRuntimeId(&id), st::kOk);
  EXPECT_EQ(id[3], 5);
  window_->SetContent(std::make_shared<Element>());
  AccessibleVariant name;
  EXPECT_EQ(old->GetPropertyValue(ids::kName, &name), st::kElementNotAvailable);
  EXPECT_EQ(old->GetRuntimeId(&id), st::kElementNotAvailable);
  EXPECT_EQ(old->RangeSetValue(0.1), st::kElementNotAvailable);
  EXPECT_EQ(old->GetPropertyValue(ids::kName, nullptr), st::kInvalidArg);
}

TEST_F(AccessibilityTest, ItemsNavigateAmongThemselvesAndHideTheChildElements) {
  auto child = std::make_shared<Element>();
  tabs_->AddChild(child);
  std::shared_ptr<AccessibilityProvider> out;
  ASSERT_EQ(Of(tabs_.get())->Navigate(3, &out), st::kOk);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Item(), 0);
  ASSERT_EQ(Of(tabs_.get())->Navigate(4, &out), st::kOk);
  EXPECT_EQ(out->Item(), 2);
  ASSERT_EQ(Of(tabs_.get(), 2)->Navigate(1, &out), st::kOk);
  EXPECT_FALSE(out);
  ASSERT_EQ(Of(tabs_.get(), 0)->Navigate(2, &out), st::kOk);
  EXPECT_FALSE(out);
  ASSERT_EQ(Of(tabs_.get(), 1)->Navigate(0, &out), st::kOk);
  EXPECT_EQ(out->ElementPointer(), tabs_.get());
  EXPECT_EQ(out->Item(), -1);
  ASSERT_EQ(Of(knob_.get())->Navigate(1, &out), st::kOk);
  EXPECT_EQ(out->ElementPointer(), tabs_.get());
  AccessibleVariant selected;
  ASSERT_EQ(Of(tabs_.get(), 1)->GetPropertyValue(ids::kSelectionItemIsSelected, &selected), st::kOk);
  EXPECT_TRUE(selected.flag);
  EXPECT_EQ(Of(tabs_.get(), 1)->RemoveFromSelection(), st::kInvalidOperation);
  EXPECT_EQ(Of(tabs_.get(), 7)->Select(), st::kElementNotAvailable);  // beyond the items
}

TEST_F(AccessibilityTest, ListRowsAndTabsAreItemsThroughTheViewsOwnOperations) {
  auto list = std::make_shared<ListView>();
  ListView::Column name;
  name.key = u"name";
  name.title = u"Name";
  name.width = 1;
  name.flex = true;
  list->SetColumns({name});
  list->SetRowCount(30);
  list->cellText = [](size_t row, const std::u16string&) {
    return u"Clip " + std::u16string(1, static_cast<char16_t>(u'A' + row % 26));
  };
  list->cellTextKind = [](size_t, const std::u16string&) { return kTextMono; };
  std::vector<int32_t> activated;
  list->onRowActivated = [&](int32_t row) { activated.push_back(row); };
  auto tabs = std::make_shared<TabBar>(std::vector<std::u16string>{u"General", u"Audio", u"Video"});
  std::vector<int32_t> tabChanges;
  tabs->onSelectionChanged = [&](int32_t index) { tabChanges.push_back(index); };
  root_->AddChild(list);
  root_->AddChild(tabs);
  list->Arrange({0, 0, 200, 26 + 5 * 28});
  tabs->Arrange({0, 170, 240, 30});

  EXPECT_EQ(AccessibleItemCountOf(list.get()), 30u);
  EXPECT_EQ(AccessibleItemCountOf(tabs.get()), 3u);
  EXPECT_EQ(AccessibleRoleOf(list.get(), -1, false), kRoleList);
  EXPECT_EQ(AccessibleRoleOf(list.get(), 3, false), kRoleListItem);
  EXPECT_EQ(AccessibleRoleOf(tabs.get(), -1, false), kRoleTabList);
  EXPECT_EQ(AccessibleRoleOf(tabs.get(), 1, false), kRoleTabItem);
  AccessibleVariant text;
  ASSERT_EQ(Of(list.get(), 3)->GetPropertyValue(ids::kName, &text), st::kOk);
  EXPECT_EQ(text.text, u"Name: Clip D");
  ASSERT_EQ(Of(tabs.get(), 1)->GetPropertyValue(ids::kName, &text), st::kOk);
  EXPECT_EQ(text.text, u"Audio");
  EXPECT_EQ(AccessibleItemRectOf(tabs.get(), 2).x, 160);
  EXPECT_EQ(AccessibleItemRectOf(list.get(), 1).y, 26 + 28);

  // Rows take plain, added and removed selections; a row is invoked as a double click would.
  EXPECT_EQ(Of(list.get(), 4)->Select(), st::kOk);
  EXPECT_EQ(Of(list.get(), 6)->AddToSelection(), st::kOk);
  EXPECT_EQ(SelectedAccessibleItems(list.get()), (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(Of(list.get(), 6)->RemoveFromSelection(), st::kOk);
  EXPECT_EQ(SelectedAccessibleItems(list.get()), (std::vector<int32_t>{4}));
  bool selected = false;
  ASSERT_EQ(Of(list.get(), 4)->IsSelected(&selected), st::kOk);
  EXPECT_TRUE(selected);
  EXPECT_EQ(Of(list.get(), 8)->Invoke(), st::kOk);
  EXPECT_EQ(activated, (std::vector<int32_t>{8}));
  EXPECT_EQ(SelectedAccessibleItems(list.get()), (std::vector<int32_t>{8}));
  list->SetScrollOffset(0);
  EXPECT_EQ(Of(list.get(), 25)->ScrollIntoView(), st::kOk);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 26 * 28 - 5 * 28);  // the row's bottom at the view's
  EXPECT_EQ(Of(list.get(), 30)->Select(), st::kElementNotAvailable);

  // Tabs select one at a time and never scroll.
  EXPECT_EQ(Of(tabs.get(), 2)->Select(), st::kOk);
  EXPECT_EQ(tabs->SelectedIndex(), 2);
  EXPECT_EQ(Of(tabs.get(), 1)->Invoke(), st::kOk);
  EXPECT_EQ(Of(tabs.get(), 1)->RemoveFromSelection(), st::kInvalidOperation);
  EXPECT_EQ(Of(tabs.get(), 0)->AddToSelection(), st::kOk);
  EXPECT_EQ(tabChanges, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(SelectedAccessibleItems(tabs.get()), (std::vector<int32_t>{0}));
  EXPECT_EQ(Of(tabs.get(), 0)->ScrollIntoView(), st::kNotSupported);
}

TEST_F(AccessibilityTest, HitTestingAndFocusAnswerElementsNeverItems) {
  std::shared_ptr<AccessibilityProvider> out;
  auto root = AccessibilityProvider::ForRoot(window_.get());
  const Rect screen = window_->ElementScreenRect(tabs_.get());
  ASSERT_EQ(root->ElementProviderFromPoint(screen.x + 15, screen.y + 5, &out), st::kOk);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->ElementPointer(), tabs_.get());
  EXPECT_EQ(out->Item(), -1);
  ASSERT_EQ(root->ElementProviderFromPoint(screen.x + 250, screen.y + 150, &out), st::kOk);
  EXPECT_EQ(out ? out->ElementPointer() : nullptr, root_.get());
  ASSERT_EQ(root->GetFocus(&out), st::kOk);
  EXPECT_FALSE(out);
  knob_->focusable = true;
  EXPECT_EQ(Of(knob_.get())->SetFocus(), st::kOk);
  ASSERT_EQ(root->GetFocus(&out), st::kOk);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->ElementPointer(), knob_.get());
  AccessibleVariant offscreen;
  bar_->SetVisible(false);
  ASSERT_EQ(Of(bar_.get())->GetPropertyValue(ids::kIsOffscreen, &offscreen), st::kOk);
  EXPECT_TRUE(offscreen.flag);
}

TEST_F(AccessibilityTest, AControlBehindAnOpenDialogIsNotInteractive) {
  EXPECT_TRUE(IsElementInteractive(root_.get(), knob_.get()));
  auto dialog = std::make_shared<Element>();
  dialog->focusScope = true;
  root_->AddChild(dialog);
  EXPECT_FALSE(IsElementInteractive(root_.get(), knob_.get()));
  dialog->SetVisible(false);
  EXPECT_TRUE(IsElementInteractive(root_.get(), knob_.get()));
}

TEST(AccessibilityTimingTest, TestModeCountsCallsPerThreadIntoTheWindowsCounters) {
  platform::testing::ScopedEnvironment mode("RHV_UI_TEST_MODE", "1");
  ReadUiTestModeFromEnvironment();
  SetCurrentBackend(std::make_unique<HeadlessBackend>());
  {
    Window w;
    WindowOptions o;
    o.secondary = true;
    ASSERT_TRUE(w.Create(u"T", 100, 100, o));
    w.SetContent(std::make_shared<Element>());
    auto root = AccessibilityProvider::ForRoot(&w);
    AccessibleVariant v;
    const double before = w.Counter("accessibility_provider_calls").value_or(0);
    for (int i = 0; i < 3; ++i) root->GetPropertyValue(ids::kName, &v);
    EXPECT_GE(*w.Counter("accessibility_provider_calls"), before + 3);
    EXPECT_TRUE(w.Counter("accessibility_provider_total_ms"));
    EXPECT_TRUE(w.Counter("accessibility_provider_max_ms"));
  }
  SetCurrentBackend(nullptr);
  ReadUiTestModeFromEnvironment();
}

}  // namespace
}  // namespace crl::ui
