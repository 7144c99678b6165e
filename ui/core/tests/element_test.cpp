#include <gtest/gtest.h>

#include "ui/core/element.h"
#include "ui/core/tests/fake_window.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

using testing::Box;
using testing::FakeWindow;

TEST(ElementTest, AFreshElementHasTheDocumentedDefaults) {
  Element e;
  EXPECT_TRUE(e.visible);
  EXPECT_TRUE(e.enabled);
  EXPECT_TRUE(e.hitTestable);
  EXPECT_TRUE(e.hitTarget);
  EXPECT_FALSE(e.focusable);
  EXPECT_TRUE(e.tabStop);
  EXPECT_EQ(e.dirty, 7u);
  EXPECT_EQ(e.maximumSize, (Size{1e9f, 1e9f}));
  EXPECT_EQ(e.flex[0], 0);
  EXPECT_EQ(e.flex[1], 1);
  EXPECT_EQ(e.flex[2], -1);
  for (int32_t t : {e.backgroundToken, e.foregroundToken, e.contrastToken, e.borderColorToken,
                    e.borderWidthToken, e.cornerRadiusToken, e.textSizeToken}) {
    EXPECT_EQ(t, -1);
  }
  for (int32_t t : e.paddingTokens) EXPECT_EQ(t, -1);
}

TEST(ElementTest, PaddingComesFromOwnValuesTimesScaleOrFromTokensOnly) {
  SetUiScale(1.5f);
  Element e;
  e.padding[0] = 2;
  e.padding[1] = 3;
  e.padding[2] = 4;
  e.padding[3] = 5;
  EXPECT_EQ(e.Padding(), (std::array<float, 4>{3, 4.5f, 6, 7.5f}));
  e.paddingTokens[0] = style_token::spaceS;
  e.paddingTokens[1] = style_token::spaceXS;
  const float h = CurrentStyle().spaceS + CurrentStyle().spaceXS;
  EXPECT_EQ(e.Padding(), (std::array<float, 4>{h, 0, h, 0}));
  SetUiScale(1);
}

class CursorElement : public Element {
 public:
  int32_t GetCursor(Point, KeyMod) override { return 17; }
};

TEST(ElementTest, CursorWithModifiersAsksTheCursorOverride) {
  CursorElement e;
  EXPECT_EQ(e.GetCursorWithModifiers({0, 0}, 0), 17);
}

class ItemElement : public Element {
 public:
  uint64_t AccessibleItemCount() const override { return 2; }
  Rect AccessibleItemRect(uint64_t i) const override {
    return i == 0 ? Rect{500, 500, 10, 10} : Rect{10, 10, 20, 20};
  }
  bool IsAccessibleItemSelected(uint64_t) const override { return true; }
};

TEST(ElementTest, ClickablePointSkipsSelectedItemsOutsideTheBounds) {
  Element plain;
  plain.bounds = {0, 0, 100, 50};
  EXPECT_EQ(plain.ClickablePoint(), (Point{50, 25}));
  ItemElement items;
  items.bounds = {0, 0, 100, 100};
  EXPECT_EQ(items.ClickablePoint(), (Point{20, 20}));
}

TEST(ElementTreeTest, AddingMovesAndInsertingClampsTheIndex) {
  auto parent = std::make_shared<Element>();
  auto a = std::make_shared<Element>();
  auto b = std::make_shared<Element>();
  auto c = std::make_shared<Element>();
  parent->AddChild(a);
  parent->AddChild(b);
  parent->AddChild(b);  // already last: unchanged
  EXPECT_EQ(parent->Children(), (std::vector<std::shared_ptr<Element>>{a, b}));
  parent->AddChild(a);  // the first child again moves to the end
  EXPECT_EQ(parent->Children(), (std::vector<std::shared_ptr<Element>>{b, a}));
  parent->InsertChild(100, c);
  EXPECT_EQ(parent->Children().back(), c);
  EXPECT_EQ(c->Parent(), parent.get());
  parent->AddChild(nullptr);
  EXPECT_EQ(parent->Children().size(), 3u);
}

TEST(ElementTreeTest, RemovingANonChildChangesNothing) {
  auto parent = std::make_shared<Element>();
  auto stranger = std::make_shared<Element>();
  parent->dirty = 0;
  parent->RemoveChild(stranger.get());
  EXPECT_EQ(parent->dirty, 0u);
}

TEST(ElementTreeTest, RemovingTheFocusedElementsAncestorDropsFocusWithoutBlur) {
  struct Probe : Element {
    int blurs = 0;
    void OnBlur() override { ++blurs; }
  };
  FakeWindow w;
  auto root = std::make_shared<Element>();
  auto panel = std::make_shared<Element>();
  auto field = std::make_shared<Probe>();
  field->focusable = true;
  panel->AddChild(field);
  root->AddChild(panel);
  w.SetRoot(root);
  EXPECT_EQ(field->Window(), &w);
  w.SetFocus(field.get());
  ASSERT_EQ(w.focused, field.get());
  root->RemoveChild(panel.get());
  EXPECT_EQ(w.focused, nullptr);
  EXPECT_EQ(field->blurs, 0);
  EXPECT_EQ(field->Window(), nullptr);
  EXPECT_EQ(panel->Parent(), nullptr);
}

TEST(ElementTreeTest, FindByIdSearchesTheSubtreeIncludingItself) {
  auto root = std::make_shared<Element>();
  auto child = std::make_shared<Element>();
  child->SetAutomationId(u"Export");
  root->AddChild(child);
  EXPECT_EQ(root->FindById(u"Export"), child);
  EXPECT_EQ(child->FindById(u"Export"), child);
  EXPECT_EQ(root->FindById(u"export"), nullptr);
}

TEST(InvalidationTest, BitsClimbAsDocumentedAndStopAtLayoutBoundaries) {
  auto root = std::make_shared<Element>();
  auto boundary = std::make_shared<Element>();
  auto leaf = std::make_shared<Element>();
  boundary->layoutBoundary = true;
  boundary->AddChild(leaf);
  root->AddChild(boundary);
  struct Case {
    uint32_t bits;
    uint32_t atBoundary;
    uint32_t atRoot;
  };
  for (const Case& c : {Case{4, 4, 4}, Case{2, 6, 6}, Case{1, 7, 6}}) {
    root->dirty = boundary->dirty = leaf->dirty = 0;
    leaf->Invalidate(c.bits);
    EXPECT_EQ(leaf->dirty, c.bits);
    EXPECT_EQ(boundary->dirty, c.atBoundary) << c.bits;
    EXPECT_EQ(root->dirty, c.atRoot) << c.bits;
  }
}

TEST(PaintTest, DisabledDimmingIsAppliedOnceAtTheTopmostDisabledElement) {
  auto outer = std::make_shared<Element>();
  auto inner = std::make_shared<Element>();
  outer->bounds = inner->bounds = {0, 0, 10, 10};
  outer->AddChild(inner);
  outer->enabled = false;
  inner->enabled = false;
  RecordingRenderer r;
  outer->PaintElement(r);
  const auto calls = r.TakeCalls();
  EXPECT_EQ(calls, (std::vector<std::string>{"PushOpacity 0.72", "PushOpacity 1", "PopOpacity",
                                             "PopOpacity"}));
}

TEST(PaintTest, BackgroundIsSkippedWhenFillAndBorderAreInvisible) {
  Element e;
  e.bounds = {0, 0, 10, 10};
  e.backgroundColor = {1, 1, 1, 0.0005f};
  RecordingRenderer r;
  e.PaintElement(r);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"PushOpacity 1", "PopOpacity"}));
  e.backgroundToken = style_token::surface;
  e.clipChildren = true;
  e.PaintElement(r);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"PushOpacity 1", "FillRect 0 0 10 10 #16191E",
                                                     "PushClip 0 0 10 10", "PopClip",
                                                     "PopOpacity"}));
  EXPECT_EQ(e.dirty & kDirtyPaint, 0u);
}

TEST(PaintTest, ALiftedChildIsLeftToWhoeverLiftedIt) {
  auto outer = std::make_shared<Element>();
  auto inner = std::make_shared<Element>();
  outer->bounds = inner->bounds = {0, 0, 10, 10};
  outer->AddChild(inner);
  inner->lifted = true;
  RecordingRenderer r;
  outer->PaintElement(r);
  EXPECT_EQ(r.TakeCalls(), (std::vector<std::string>{"PushOpacity 1", "PopOpacity"}));
  inner->lifted = false;
  outer->PaintElement(r);
  EXPECT_EQ(r.TakeCalls().size(), 4u);
}

TEST(HitTestTest, EdgesDisabledElementsAndNonTargets) {
  auto root = std::make_shared<Element>();
  auto button = std::make_shared<Element>();
  root->bounds = {0, 0, 100, 100};
  button->bounds = {10, 10, 20, 20};
  root->AddChild(button);
  EXPECT_EQ(root->HitTest({10, 10}), button.get());
  EXPECT_EQ(root->HitTest({30, 20}), root.get());  // right edge is outside the button
  button->enabled = false;
  EXPECT_EQ(root->HitTest({15, 15}), root.get());
  EXPECT_EQ(Element::ElementAt(root.get(), {15, 15}), button.get());
  root->hitTarget = false;
  EXPECT_EQ(root->HitTest({50, 50}), nullptr);
}

TEST(TooltipTest, DisabledReasonWinsThenOwnTextThenTheHoveredChain) {
  auto root = std::make_shared<Element>();
  auto button = std::make_shared<Element>();
  root->bounds = {0, 0, 100, 100};
  button->bounds = {0, 0, 50, 50};
  root->AddChild(button);
  button->SetTooltip(u"Save");
  EXPECT_EQ(TooltipAt(root.get(), nullptr, {5, 5}).text, u"Save");
  button->SetEnabled(false, u"Nothing to save");
  EXPECT_EQ(TooltipAt(root.get(), nullptr, {5, 5}).text, u"Nothing to save");
  EXPECT_EQ(button->disabledTooltip, u"Nothing to save");
  button->SetEnabled(true, u"ignored");
  EXPECT_TRUE(button->disabledTooltip.empty());
  EXPECT_EQ(TooltipAt(root.get(), button.get(), {70, 70}).text, u"Save");
  EXPECT_EQ(TooltipAt(root.get(), nullptr, {70, 70}).text, u"");
}

TEST(HostServicesTest, DetachedElementsAnswerFalseAndDismissOnce) {
  auto e = std::make_shared<Element>();
  int dismissed = 0, chosen = 0;
  EXPECT_FALSE(e->ShowHostContextMenu({}, {MenuItem(1, u"A")}, [&](int32_t) { ++chosen; }, false,
                                      {}, [&] { ++dismissed; }));
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(chosen, 0);
  EXPECT_FALSE(e->RequestFrame());
  EXPECT_FALSE(e->Announce(u"x"));
  EXPECT_FALSE(e->BeginDrag(DragPayload{"media", std::make_shared<int>(1), {}, false}, {}));
  EXPECT_FALSE(e->IsRootTokenCurrent(e->CaptureRootToken()));
}

TEST(HostServicesTest, MenusOfDestroyedElementsDoNothingAndTokensNoticeNewContent) {
  FakeWindow w;
  auto root = std::make_shared<Element>();
  auto e = std::make_shared<Element>();
  root->AddChild(e);
  w.SetRoot(root);
  EXPECT_FALSE(e->Announce(u""));
  EXPECT_TRUE(e->Announce(u"Saved"));
  EXPECT_FALSE(e->BeginDrag(DragPayload{}, {}));
  EXPECT_TRUE(w.drags.empty());
  const RootToken token = e->CaptureRootToken();
  EXPECT_TRUE(e->IsRootTokenCurrent(token));
  int chosen = 0;
  ASSERT_TRUE(e->ShowSimpleContextMenu({1, 1}, {{7, u"Rename"}}, [&](int32_t id) { chosen = id; }, {}));
  ASSERT_EQ(w.menuRows.size(), 1u);
  EXPECT_EQ(w.menuRows[0].commandId, 7);
  root->RemoveChild(e.get());
  e.reset();
  w.menuChosen(7);
  EXPECT_EQ(chosen, 0);
  auto e2 = std::make_shared<Element>();
  root->AddChild(e2);
  const RootToken token2 = e2->CaptureRootToken();
  w.SetRoot(std::make_shared<Element>());
  EXPECT_FALSE(e2->IsRootTokenCurrent(token2));
}

}  // namespace
}  // namespace crl::ui
