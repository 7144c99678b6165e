#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/text/text_conversion.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;
using testing::Editor;
using testing::Probe;

// A root with two probes side by side: left (0..100) and right (100..200), 50 high.
struct TwoProbes {
  std::shared_ptr<Probe> root = std::make_shared<Probe>(u"Root");
  std::shared_ptr<Probe> left = std::make_shared<Probe>(u"Left");
  std::shared_ptr<Probe> right = std::make_shared<Probe>(u"Right");
  TwoProbes() {
    auto place = [](Probe& p, float x) {
      ElementLayout l;
      l.anchored = true;
      l.anchorMax[0] = l.anchorMax[1] = 0;
      l.offsets[0] = x;
      l.fixedSize[0] = 100;
      l.fixedSize[1] = 50;
      p.SetLayout(l);
    };
    place(*left, 0);
    place(*right, 100);
    root->AddChild(left);
    root->AddChild(right);
  }
};

TEST_F(HeadlessWindowTest, HoverMovesBetweenElementsWithLeaveBeforeEnter) {
  TwoProbes s;
  Open(s.root);
  Pointer(kMsgMouseMove, {10, 10});
  Pointer(kMsgMouseMove, {150, 10});
  EXPECT_EQ(s.left->log, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(s.right->log, (std::vector<std::string>{"enter"}));
  EXPECT_EQ(window_->Hovered(), s.right.get());
  EXPECT_TRUE(s.right->hovered);
  EXPECT_FALSE(s.left->hovered);
}

TEST_F(HeadlessWindowTest, APressCapturesTheHandlerAndMovesFocusToTheNearestFocusable) {
  TwoProbes s;
  s.root->focusable = true;
  s.left->takesPress = false;
  Open(s.root);
  Pointer(kMsgLButtonDown, {10, 10});
  EXPECT_EQ(s.left->log, (std::vector<std::string>{"down1"}));
  EXPECT_EQ(s.root->log, (std::vector<std::string>{"down1"}));
  EXPECT_EQ(window_->Captured(), s.root.get());
  EXPECT_EQ(window_->FocusedElement(), s.root.get());
  // Captured: the move outside still goes to the holder, and the release ends the capture.
  Pointer(kMsgLButtonUp, {300, 200});
  EXPECT_EQ(window_->Captured(), nullptr);
  EXPECT_EQ(s.root->log.back(), "up");
}

TEST_F(HeadlessWindowTest, ATripleClickFollowsADoubleClickWithinTimeAndDistance) {
  struct Case {
    float dx;
    uint64_t dt;
    bool triple;
  };
  for (const Case& c : {Case{3, 100, true}, Case{5, 100, false}, Case{0, 900, false}}) {
    TwoProbes s;
    Open(s.root);
    Pointer(kMsgLButtonDown, {10, 10}, 1000);
    Pointer(kMsgLButtonUp, {10, 10}, 1050);
    Pointer(kMsgLButtonDblClk, {10, 10}, 1100);
    Pointer(kMsgLButtonUp, {10, 10}, 1150);
    s.left->log.clear();
    Pointer(kMsgLButtonDown, {10 + c.dx, 10}, 1100 + c.dt);
    const std::vector<std::string> expected =
        c.triple ? std::vector<std::string>{"down1", "dbl3"} : std::vector<std::string>{"down1"};
    EXPECT_EQ(s.left->log, expected) << c.dx << " " << c.dt;
  }
}

TEST_F(HeadlessWindowTest, ARightReleaseOffersTheContextMenuUpTheTree) {
  TwoProbes s;
  Open(s.root);
  Pointer(kMsgRButtonDown, {150, 10});
  Pointer(kMsgRButtonUp, {150, 10});
  EXPECT_EQ(s.right->log, (std::vector<std::string>{"down2", "up", "menu"}));
}

class MenuOpener : public Probe {
 public:
  bool OnPointerDown(PointerEvent&) override {
    Window()->ShowContextMenu({}, {MenuItem(1, u"A")}, {}, false, {}, {});
    return true;
  }
};

TEST_F(HeadlessWindowTest, AHandlerThatOpensAMenuLeavesTheWindowWithoutCapture) {
  auto opener = std::make_shared<MenuOpener>();
  Open(opener);
  Pointer(kMsgLButtonDown, {10, 10});
  EXPECT_EQ(window_->Captured(), nullptr);
}

TEST_F(HeadlessWindowTest, WheelEventsCarryNotchesAndPreciseDeltas) {
  auto root = std::make_shared<Probe>();
  Open(root);
  NativeEvent wheel;
  wheel.message = kMsgMouseWheel;
  wheel.wheelNotches = 0.25f;  // a touchpad delta of 30
  wheel.pixels = {5, 5};
  Inject(wheel);
  EXPECT_FLOAT_EQ(root->lastWheel.wheelDelta[0], 0.25f);
  EXPECT_TRUE(root->lastWheel.precise);
  EXPECT_FLOAT_EQ(root->lastWheel.pixelDelta[0], 12);
  wheel.message = kMsgMouseHWheel;
  wheel.wheelNotches = 1;
  Inject(wheel);
  EXPECT_FLOAT_EQ(root->lastWheel.wheelDelta[1], -1);
  EXPECT_FALSE(root->lastWheel.precise);
}

TEST_F(HeadlessWindowTest, APinchArrivesAsACtrlWheelWithTheScaleRatio) {
  auto root = std::make_shared<Probe>();
  Open(root);
  NativeEvent pinch;
  pinch.message = kMsgGesture;
  pinch.pinchBegin = true;
  pinch.pinchScale = 200;
  pinch.pixels = {5, 5};
  Inject(pinch);
  pinch.pinchBegin = false;
  pinch.pinchScale = 220;
  Inject(pinch);
  const PointerEvent& e = root->lastWheel;
  EXPECT_TRUE(e.pinch);
  EXPECT_NEAR(e.pinchScale, 1.1f, 1e-5);
  EXPECT_NEAR(e.wheelDelta[0], 0.8f, 1e-4);
  EXPECT_NEAR(e.pixelDelta[0], 10, 1e-3);
  EXPECT_TRUE(e.modifiers & kModCtrl);
}

TEST_F(HeadlessWindowTest, TabMovesFocusAndTurnsOnFocusCues) {
  TwoProbes s;
  s.left->focusable = s.right->focusable = true;
  Open(s.root);
  Key(kMsgKeyDown, 0x09);
  EXPECT_EQ(window_->FocusedElement(), s.left.get());
  EXPECT_TRUE(window_->FocusVisible());
  Key(kMsgKeyDown, 0x09);
  EXPECT_EQ(window_->FocusedElement(), s.right.get());
  Key(kMsgKeyDown, 0x09, kModShift);
  EXPECT_EQ(window_->FocusedElement(), s.left.get());
  Pointer(kMsgLButtonDown, {150, 10});
  EXPECT_FALSE(window_->FocusVisible());
}

TEST_F(HeadlessWindowTest, AChordKeyRepeatingAfterCtrlIsReleasedIsSwallowed) {
  auto root = std::make_shared<Probe>();
  root->focusable = true;
  Open(root);
  root->Focus();
  Key(kMsgKeyDown, 'K', kModCtrl);
  Key(kMsgKeyDown, 'K', 0, true);
  Key(kMsgKeyDown, 'K', 0, true);
  EXPECT_EQ(root->log, (std::vector<std::string>{"key75"}));
  Key(kMsgKeyUp, 'K');
  Key(kMsgKeyDown, 'K');
  EXPECT_EQ(root->log.back(), "key75");
  EXPECT_EQ(root->log.size(), 2u);
}

// A root holding one focused field.
struct FieldInRoot {
  std::shared_ptr<Probe> root = std::make_shared<Probe>(u"Root");
  std::shared_ptr<Probe> field = std::make_shared<Probe>(u"Field");
  FieldInRoot() {
    field->focusable = true;
    root->AddChild(field);
  }
};

TEST_F(HeadlessWindowTest, SpaceGoesToTheRootFirstUnlessItIsText) {
  FieldInRoot scene;
  auto& root = scene.root;
  auto& field = scene.field;
  Open(root);
  field->Focus();
  Key(kMsgKeyDown, 0x20);
  EXPECT_EQ(root->log.front(), "key32");  // a button: the root hears Space first
  root->log.clear();
  field->log.clear();
  field->textInput = true;
  Key(kMsgKeyDown, 0x20);
  EXPECT_EQ(field->log, (std::vector<std::string>{"key32"}));
  EXPECT_TRUE(root->log.empty());  // text: no bubbling past the text box
}

TEST_F(HeadlessWindowTest, EscapeGoesFirstToAModalLayerThatDoesNotHoldFocus) {
  auto root = std::make_shared<Probe>(u"Root");
  auto field = std::make_shared<Probe>(u"Field");
  auto dialog = std::make_shared<Probe>(u"Dialog");
  field->focusable = true;
  dialog->focusScope = true;
  dialog->takesKeys = true;
  root->AddChild(field);
  root->AddChild(dialog);
  Open(root);
  field->Focus();
  Key(kMsgKeyDown, 0x1B);
  EXPECT_EQ(dialog->log, (std::vector<std::string>{"key27"}));
  EXPECT_TRUE(field->log.empty());
}

TEST_F(HeadlessWindowTest, EscapeEndsACaptureBeforeAnythingElse) {
  auto root = std::make_shared<Probe>();
  Open(root);
  Pointer(kMsgLButtonDown, {5, 5});
  ASSERT_EQ(window_->Captured(), root.get());
  Key(kMsgKeyDown, 0x1B);
  EXPECT_EQ(window_->Captured(), nullptr);
  EXPECT_EQ(root->log.back(), "lost");
}

TEST_F(HeadlessWindowTest, CharactersReachTheFocusedElementThenTheRoot) {
  FieldInRoot scene;
  auto& root = scene.root;
  auto& field = scene.field;
  Open(root);
  field->Focus();
  NativeEvent ch;
  ch.message = kMsgChar;
  ch.character = u'@';
  Inject(ch);
  EXPECT_EQ(field->log, (std::vector<std::string>{"char64"}));
  EXPECT_EQ(root->log, (std::vector<std::string>{"char64"}));
}

TEST_F(HeadlessWindowTest, RemovedTargetsAreDroppedBeforeTheNextEvent) {
  TwoProbes s;
  Open(s.root);
  Pointer(kMsgMouseMove, {10, 10});
  Pointer(kMsgLButtonDown, {10, 10});
  ASSERT_EQ(window_->Captured(), s.left.get());
  s.root->RemoveChild(s.left.get());
  EXPECT_EQ(window_->Captured(), nullptr);
  EXPECT_EQ(window_->Hovered(), nullptr);
  Pointer(kMsgMouseMove, {150, 10});
  EXPECT_EQ(window_->Hovered(), s.right.get());
}

}  // namespace
}  // namespace crl::ui

namespace crl::ui {
namespace {

class Resizer : public testing::Probe {
 public:
  int32_t GetCursor(Point, KeyMod mods) override { return mods & kModCtrl ? 27 : 5; }
};

TEST_F(HeadlessWindowTest, TheCursorFollowsTheElementUnderThePointerAndItsModifiers) {
  auto root = std::make_shared<testing::Probe>();
  auto bar = std::make_shared<Resizer>();
  ElementLayout l;
  l.anchored = true;
  l.anchorMax[0] = l.anchorMax[1] = 0;
  l.fixedSize[0] = 100;
  l.fixedSize[1] = 10;
  bar->SetLayout(l);
  root->AddChild(bar);
  Open(root);
  Pointer(kMsgMouseMove, {5, 5});
  EXPECT_EQ(Native().cursorKind, 5);
  Key(kMsgKeyDown, 0x11, kModCtrl);
  EXPECT_EQ(Native().cursorKind, 27);
  Key(kMsgKeyUp, 0x11, 0);
  EXPECT_EQ(Native().cursorKind, 5);
  Pointer(kMsgMouseMove, {50, 50});
  EXPECT_EQ(Native().cursorKind, 1);  // nobody asks for one: the arrow
}

TEST_F(HeadlessWindowTest, TheCursorIsAskedForAtTheWindowsScale) {
  backend_->systemDpi = 144;
  auto bar = std::make_shared<Resizer>();
  Open(bar);
  Pointer(kMsgMouseMove, {5, 5});
  EXPECT_EQ(Native().cursorKind, 5);
  EXPECT_EQ(Native().cursorScale, 1.5f);
}

TEST(CursorSizeStepTest, ScalesGoToQuarterStepsAndTinyOrBrokenOnesToOne) {
  struct Row {
    float scale;
    int32_t step;
  };
  const Row rows[] = {{1, 4},
                      {1.5f, 6},
                      {1.25f, 5},
                      {1.125f, 5},
                      {0.5f, 2},
                      {0.375f, 2},
                      {0.3f, 1},
                      {0.25f, 1},
                      {0, 1},
                      {-2, 1},
                      {4, 16},
                      {6, 24},
                      {std::numeric_limits<float>::quiet_NaN(), 1},
                      {std::numeric_limits<float>::infinity(), 1}};
  for (const Row& r : rows)
    EXPECT_EQ(CursorSizeStep(r.scale), r.step) << r.scale;
}

NativeEvent Composition(std::optional<std::u16string> result,
                        std::optional<std::u16string> composing, int32_t caret = -1) {
  NativeEvent e;
  e.message = kMsgImeComposition;
  e.hasResult = result.has_value();
  e.result = result.value_or(u"");
  e.hasComposition = composing.has_value();
  e.composition = composing.value_or(u"");
  e.caret = caret;
  return e;
}

TEST_F(HeadlessWindowTest, InputMethodCompositionsAndResultsReachTheFocusedEditor) {
  auto root = std::make_shared<Probe>();
  auto editor = std::make_shared<Editor>();
  root->AddChild(editor);
  Open(root);
  window_->SetFocus(editor.get());
  struct Step {
    const char* what;
    NativeEvent event;
    std::vector<std::string> log;
  };
  NativeEvent end;
  end.message = kMsgImeEndComposition;
  NativeEvent paint;
  paint.message = kMsgPaint;
  const std::vector<Step> steps = {
      {"composing with the caret inside", Composition({}, u"ni", 1), {"set:ni@1"}},
      {"no caret: at the end", Composition({}, u"nih", -1), {"set:nih@3"}},
      {"a caret beyond the text: at the end", Composition({}, u"nihon", 99), {"set:nihon@5"}},
      {"the result", Composition(u"日本", {}), {"commit:日本"}},
      {"composing again", Composition({}, u"go"), {"set:go@2"}},
      {"an empty composition cancels", Composition({}, u""), {"cancel"}},
      {"an empty composition with none running does nothing", Composition({}, u""), {}},
      {"composing", Composition({}, u"a"), {"set:a@1"}},
      {"an empty result cancels", Composition(u"", {}), {"cancel"}},
      {"trailing NULs are not text", Composition(std::u16string(u"x\0\0", 3), {}), {"commit:x"}},
      {"a result and the next composition at once",
       Composition(u"語", u"k", 0),
       {"commit:語", "set:k@0"}},
      {"the end of composition keeps a running one for a commit that may follow", end, {}},
      {"the next event that is not the input method's cancels it", paint, {"cancel"}},
      {"and nothing when none runs", end, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    editor->log.clear();
    Inject(s.event);
    EXPECT_EQ(editor->log, s.log);
  }
  EXPECT_TRUE(root->log.empty());
}

TEST_F(HeadlessWindowTest, TheInputMethodFollowsTextEditorsAndSitsAtTheirCaret) {
  backend_->systemDpi = 144;
  auto root = std::make_shared<Probe>();
  auto editor = std::make_shared<Editor>();
  auto button = std::make_shared<Probe>();
  button->focusable = true;
  root->AddChild(editor);
  root->AddChild(button);
  Open(root);
  window_->SetFocus(button.get());
  EXPECT_FALSE(Native().textInput);
  window_->SetFocus(editor.get());
  EXPECT_TRUE(Native().textInput);
  // The caret (10, 20, 16 high) at 150 per cent.
  EXPECT_EQ(Native().imeComposition, (Point{15, 30}));
  EXPECT_EQ(Native().imeCandidates, (Point{15, 54}));
  editor->caret = {std::nanf(""), 0, 16, 16};
  NativeEvent start;
  start.message = kMsgImeStartComposition;
  Inject(start);
  EXPECT_EQ(Native().imeComposition, (Point{15, 30}))
      << "a caret that is not a number moves nothing";
  NativeEvent lost;
  lost.message = kMsgKillFocus;
  Inject(lost);
  EXPECT_FALSE(Native().textInput);
}

TEST_F(HeadlessWindowTest, CommittedTextWithoutAnEditorIsTypedAndABlockedWindowTakesNone) {
  auto root = std::make_shared<Probe>();
  root->focusable = true;
  root->takesKeys = true;
  Open(root);
  window_->SetFocus(root.get());
  Inject(Composition(u"äb", u"x"));
  EXPECT_EQ(root->log, (std::vector<std::string>{"char228", "char98"}));
  root->log.clear();
  auto blocker = CreateOther();
  ASSERT_TRUE(blocker);
  window_->modalBlocker = blocker.get();
  Inject(Composition(u"c", {}));
  EXPECT_TRUE(root->log.empty());
  window_->modalBlocker = nullptr;
}

}  // namespace
}  // namespace crl::ui
