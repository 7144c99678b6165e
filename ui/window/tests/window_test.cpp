#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/caption/painted_caption.h"
#include "ui/core/containers.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;
using testing::Probe;

TEST_F(HeadlessWindowTest, ContentFillsTheClientAreaAndFollowsResizes) {
  auto content = std::make_shared<Probe>(u"Root");
  Open(content, 400, 300);
  EXPECT_EQ(content->bounds, (Rect{0, 0, 400, 300}));
  NativeEvent size;
  size.message = kMsgSize;
  size.width = 640;
  size.height = 480;
  Inject(size);
  EXPECT_EQ(content->bounds, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(content->Window(), window_.get());
}

TEST_F(HeadlessWindowTest, RepaintRequestsCoalesceIntoOneFrame) {
  auto content = std::make_shared<Probe>();
  Open(content);
  Recorder().TakeCalls();
  content->Invalidate(kDirtyPaint);
  content->Invalidate(kDirtyPaint);
  EXPECT_TRUE(window_->FrameRequested());
  const int before = Recorder().FramesPresented();
  AdvanceFrame(0.016);
  EXPECT_EQ(Recorder().FramesPresented(), before + 1);
  EXPECT_FALSE(window_->FrameRequested());
  AdvanceFrame(0.016);
  EXPECT_EQ(Recorder().FramesPresented(), before + 1);
}

TEST_F(HeadlessWindowTest, PaintClearsWithTheStyleBackgroundUnlessAHandlerPaints) {
  Open(std::make_shared<Element>());
  Recorder().TakeCalls();
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  auto calls = Recorder().TakeCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "Clear #0E1013");
  window_->onPaintBackground = [](Renderer& r) {
    r.FillRect({0, 0, 1, 1}, {1, 0, 0, 1});
    return true;
  };
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  calls = Recorder().TakeCalls();
  EXPECT_EQ(calls[1], "FillRect 0 0 1 1 #FF0000");
}

TEST_F(HeadlessWindowTest, AFailedPaintIsRetriedWithoutANewRequest) {
  Open(std::make_shared<Element>());
  window_->RequestRepaint(nullptr);
  Recorder().SetReady(false);
  const int before = Recorder().FramesPresented();
  AdvanceFrame(0.016);
  EXPECT_FALSE(window_->FrameRequested());
  Recorder().SetReady(true);
  // The retry timer re-arms the frame after 10 ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!window_->FrameRequested() && std::chrono::steady_clock::now() < until) RunDueTimers();
  EXPECT_TRUE(window_->FrameRequested());
  AdvanceFrame(0.016);
  EXPECT_EQ(Recorder().FramesPresented(), before + 1);
}

TEST_F(HeadlessWindowTest, PlacementOffEveryMonitorIsCentredInTheWorkArea) {
  Open(std::make_shared<Element>());
  backend_->workArea = {0, 0, 1000, 800};
  window_->SetPlacement({5000, 5000, 1200, 600, false});
  const WindowPlacement p = window_->GetPlacement();
  EXPECT_EQ(p, (WindowPlacement{0, 100, 1000, 600, false}));
  window_->SetPlacement({10, 20, 0, 100, false});  // ignored
  EXPECT_EQ(window_->GetPlacement(), p);
}

TEST_F(HeadlessWindowTest, FullScreenRestoresTheEarlierPlacement) {
  Open(std::make_shared<Element>());
  window_->SetPlacement({30, 40, 500, 400, false});
  const WindowPlacement before = window_->GetPlacement();
  window_->SetFullscreen(true);
  EXPECT_TRUE(window_->IsFullscreen());
  EXPECT_EQ(window_->GetPlacement(), before);
  window_->SetFullscreen(true);
  window_->SetFullscreen(false);
  Pump();
  EXPECT_EQ(window_->GetPlacement(), before);
}

TEST_F(HeadlessWindowTest, ClosingAsksTheHandlerAndTheMainWindowEndsTheLoop) {
  Open(std::make_shared<Element>(), 400, 300, false);
  bool allow = false;
  window_->onClose = [&] { return allow; };
  window_->Close();
  Pump();
  EXPECT_TRUE(window_->IsCreated());
  allow = true;
  window_->Close();
  Pump();
  EXPECT_FALSE(window_->IsCreated());
  EXPECT_EQ(RunMessageLoop(), 0);  // the quit posted by the destroyed main window ends it
}

TEST(WindowPlacementTest, ASavedOriginCountsAsNone) {
  EXPECT_FALSE(MakeWindowPlacement(0, 0, 800, 600, false));
  EXPECT_TRUE(MakeWindowPlacement(0, 5, 800, 600, false));
  EXPECT_FALSE(MakeWindowPlacement(3, 5, 0, 600, false));
}

TEST(WindowFrameRateTest, RatesAreClampedAndNonsenseIsSixty) {
  Window w;
  struct Case {
    double in;
    double out;
  };
  for (const Case& c : {Case{0, 60}, Case{std::nan(""), 60}, Case{5000, 1000}, Case{0.5, 1},
                        Case{144, 144}, Case{-3, 60}}) {
    w.SetFrameRate(c.in);
    EXPECT_EQ(w.FrameRate(), c.out) << c.in;
  }
}

TEST_F(HeadlessWindowTest, SizeInDipsWithoutAWindowUsesTheFallback) {
  Window w;
  EXPECT_EQ(w.SizeInDips(), (Size{1400, 900}));
}

TEST_F(HeadlessWindowTest, TooltipsShowAfterTheHoverDelayAndHideOnPress) {
  auto root = std::make_shared<Element>();
  auto button = std::make_shared<Probe>();
  root->AddChild(button);
  button->SetLayout([] {
    ElementLayout l;
    l.anchored = true;
    l.anchorMax[0] = l.anchorMax[1] = 0;
    l.fixedSize[0] = 50;
    l.fixedSize[1] = 20;
    return l;
  }());
  button->SetTooltip(u"Save");
  Open(root);
  Pointer(kMsgMouseMove, {10, 10});
  EXPECT_TRUE(window_->TooltipPending());
  window_->ShowTooltip(u"Save", {10, 10}, 0);
  ASSERT_TRUE(window_->TooltipShown());
  ASSERT_NE(window_->TooltipWindow(), nullptr);
  EXPECT_EQ(window_->TooltipText(), u"Save");
  Pointer(kMsgLButtonDown, {10, 10});
  EXPECT_FALSE(window_->TooltipShown());
  EXPECT_EQ(window_->TooltipWindow(), nullptr);
}

TEST_F(HeadlessWindowTest, OnlyTheNewestTooltipSurvivesAFrame) {
  Open(std::make_shared<Element>());
  auto secondWindow = CreateOther(200, 200);
  ASSERT_TRUE(secondWindow);
  Window& second = *secondWindow;
  second.SetContent(std::make_shared<Element>());
  second.ShowNoActivate();
  window_->ShowTooltip(u"One", {1, 1}, 0);
  second.ShowTooltip(u"Two", {1, 1}, 0);
  EXPECT_FALSE(window_->TooltipShown());  // showing one hides the others
  window_->ShowTooltip(u"Three", {1, 1}, 0);
  AdvanceFrame(0.016);
  EXPECT_TRUE(window_->TooltipShown());
  EXPECT_FALSE(second.TooltipShown());
}

TEST_F(HeadlessWindowTest, ALongTooltipIsLaidOutWithinItsLimits) {
  Open(std::make_shared<Element>());
  window_->ShowTooltip(std::u16string(2000, u'x'), {1, 1}, 0);
  ASSERT_NE(window_->TooltipWindow(), nullptr);
  const Size s = window_->TooltipWindow()->ClientSizeDips();
  EXPECT_LE(s.width, 640);
  EXPECT_LE(s.height, 280);
}

TEST_F(HeadlessWindowTest, ContextMenusDismissOnceAndChoosingDismissesFirst) {
  Open(std::make_shared<Element>());
  std::vector<std::string> order;
  window_->ShowContextMenu({1, 1}, {MenuItem(4, u"Close")}, [&](int32_t) { order.push_back("chosen"); },
                           false, {}, [&] { order.push_back("dismissed"); });
  EXPECT_EQ(order, (std::vector<std::string>{"dismissed"}));  // no presenter: closes unchosen
  order.clear();
  SetMenuPresenter([](Window&, Point, const std::vector<MenuItem>& rows, bool, Rect,
                      std::function<void(int32_t)> choose,
                      std::function<void(int32_t)>) { choose(rows[0].commandId); });
  window_->ShowContextMenu({1, 1}, {MenuItem(4, u"Close")}, [&](int32_t) { order.push_back("chosen"); },
                           false, {}, [&] { order.push_back("dismissed"); });
  EXPECT_EQ(order, (std::vector<std::string>{"dismissed", "chosen"}));
  SetMenuPresenter({});
}

TEST_F(HeadlessWindowTest, MenuChecksChangeOnlyTheFirstRowOfAListWithTheId) {
  Open(std::make_shared<Element>());
  MenuItem a(7, u"A");
  MenuItem b(7, u"B");
  window_->SetMenuBar({MenuSpec{u"File", {a, b}}}, {});
  window_->SetMenuChecked(7, true);
  EXPECT_TRUE(window_->MenuSpecs()[0].rows[0].checked);
  EXPECT_FALSE(window_->MenuSpecs()[0].rows[1].checked);
}

}  // namespace
}  // namespace crl::ui

namespace crl::ui {
namespace {

class FileTaker : public testing::Probe {
 public:
  bool OnDragEnter(DragEvent& e) override { return e.payload && e.payload->kind == "files" && accept; }
  DropEffect OnDragOver(DragEvent&) override { return accept ? 1 : 0; }
  bool OnDrop(DragEvent& e) override {
    taken = e.payload->paths;
    return accept;
  }
  bool accept = false;
  std::vector<std::filesystem::path> taken;
};

TEST_F(HeadlessWindowTest, FilesFromAnotherProgramGoToAnAcceptingElementOrElseTheHandler) {
  auto root = std::make_shared<FileTaker>();
  Open(root);
  std::vector<std::filesystem::path> handled;
  auto drag = [&](uint32_t message) {
    NativeEvent e;
    e.message = message;
    e.pixels = {10, 10};
    e.paths = {"/tmp/a.wav"};
    int32_t effect = -1;
    e.effect = &effect;
    Inject(e);
    return effect;
  };
  EXPECT_EQ(drag(kMsgFileDragOver), 0);  // nobody takes files yet
  EXPECT_EQ(drag(kMsgFileDrop), 0);
  window_->onFileDrop = [&](const std::vector<std::filesystem::path>& p, Point) { handled = p; };
  EXPECT_EQ(drag(kMsgFileDragOver), 1);
  EXPECT_EQ(drag(kMsgFileDrop), 1);
  EXPECT_EQ(handled, (std::vector<std::filesystem::path>{"/tmp/a.wav"}));
  handled.clear();
  root->accept = true;
  EXPECT_EQ(drag(kMsgFileDragOver), 1);
  EXPECT_EQ(drag(kMsgFileDrop), 1);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(root->taken, (std::vector<std::filesystem::path>{"/tmp/a.wav"}));
  EXPECT_FALSE(window_->Drag().IsActive());
}

TEST_F(HeadlessWindowTest, AnInWindowDragBecomesAFileDragOnlyWhenItCarriesFilesAndLeaves) {
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> paths;
    Point to;
    bool staysInWindow;
  };
  const std::vector<Case> cases = {
      {"data only, outside", {}, {500, 10}, true},
      {"files, inside", {"/media/a.mov"}, {200, 10}, true},
      {"files, outside", {"/media/a.mov", "/media/b c.wav"}, {500, 10}, false},
      {"files, above", {"/media/a.mov"}, {20, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(std::make_shared<Element>());
    Pointer(kMsgLButtonDown, {20, 20});
    window_->BeginDragAt(DragPayload{"media", std::make_shared<int>(1), c.paths, false}, {},
                         {20, 20});
    ASSERT_TRUE(window_->Drag().IsActive());
    Pointer(kMsgMouseMove, c.to);
    EXPECT_EQ(window_->Drag().IsActive(), c.staysInWindow);
    std::vector<std::string> expected;
    if (!c.staysInWindow) {
      for (const auto& path : c.paths)
        expected.push_back(path.string());
    }
    EXPECT_EQ(Native().draggedOut, expected);
    window_->CancelDrag();
  }
}

TEST_F(HeadlessWindowTest, FileDragsOutTakeAbsolutePathsAndNeedFiles) {
  Open(std::make_shared<Element>());
  EXPECT_FALSE(window_->BeginFileDrag({}));
  EXPECT_TRUE(Native().draggedOut.empty());
  // Without a display nobody takes the drop.
  EXPECT_FALSE(window_->BeginFileDrag({"clip.mov"}));
  EXPECT_EQ(Native().draggedOut,
            (std::vector<std::string>{(std::filesystem::current_path() / "clip.mov").string()}));
}

TEST_F(HeadlessWindowTest, TaskbarProgressIsClampedAndSkipsChangesTooSmallToSee) {
  Open(std::make_shared<Element>());
  struct Step {
    int32_t state;
    float fraction;
    int32_t shownState, shownThousandths, updates;
  };
  const float nan = std::nanf("");
  const std::vector<Step> steps = {
      {1, 0.5f, 1, 500, 1},  {1, 0.5003f, 1, 500, 1},  // too small a change
      {1, 0.6f, 1, 600, 2},  {1, 1.7f, 1, 1000, 3},   {1, nan, 1, 1000, 3}, {2, -3.0f, 2, 0, 4},
      {3, 0.25f, 3, 250, 5}, {4, 0.3f, 4, 0, 6},      {4, 0.9f, 4, 0, 6},   {0, 0.0f, 0, 0, 7},
      {0, 0.7f, 0, 0, 7},    {9, 0.5f, 0, 0, 8},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    window_->SetTaskbarProgress(s.state, s.fraction);
    EXPECT_EQ(Native().progressState, s.shownState);
    EXPECT_EQ(Native().progressThousandths, s.shownThousandths);
    EXPECT_EQ(Native().progressUpdates, s.updates);
  }
  EXPECT_EQ(window_->TaskbarProgressState(), 9);
  EXPECT_FLOAT_EQ(window_->TaskbarProgressValue(), 0.5f);
}

TEST_F(HeadlessWindowTest, ABlockedWindowBringsItsBlockerForwardOrMakesItAskForAttention) {
  Open(std::make_shared<Element>());
  auto blockerWindow = CreateOther();
  ASSERT_TRUE(blockerWindow);
  Window& blocker = *blockerWindow;
  blocker.ShowNoActivate();
  window_->modalBlocker = &blocker;
  auto& blockerNative = *static_cast<HeadlessWindow*>(blocker.Native());
  for (const bool programInFront : {true, false}) {
    SCOPED_TRACE(programInFront);
    backend_->foreground = programInFront;
    Native().Activate();
    Pump();
    const int32_t before = blockerNative.attentionRequests;
    Key(kMsgKeyDown, 'A');
    EXPECT_EQ(backend_->ActiveWindow() == &blockerNative, programInFront);
    EXPECT_EQ(blockerNative.attentionRequests - before, programInFront ? 0 : 1);
  }
  window_->modalBlocker = nullptr;
}

// Themes that draw their own frame give ordinary windows a painted caption above the content.
class PaintedCaptionWindowTest : public HeadlessWindowTest {
 protected:
  void TearDown() override { SetTheme("default"); }
  PaintedCaption* Caption() {
    auto* root = dynamic_cast<HostedWindowRoot*>(window_->RootElement().get());
    return root ? dynamic_cast<PaintedCaption*>(root->Caption().get()) : nullptr;
  }
};

TEST_F(PaintedCaptionWindowTest, TheCaptionFollowsTheThemeAndFullScreen) {
  auto content = std::make_shared<Element>();
  Open(content);
  EXPECT_EQ(window_->RootElement(), content);
  EXPECT_TRUE(Native().systemFrame);

  ASSERT_TRUE(SetTheme("win31"));
  Pump();
  ASSERT_NE(Caption(), nullptr);
  EXPECT_FALSE(Native().systemFrame);
  EXPECT_EQ(Caption()->bounds.height, CurrentStyle().titleBarHeight);
  EXPECT_EQ(content->bounds.y, CurrentStyle().titleBarHeight);
  EXPECT_EQ(content->bounds.y + content->bounds.height, window_->SizeInDips().height);

  window_->SetFullscreen(true);
  EXPECT_EQ(window_->RootElement(), content);
  EXPECT_EQ(content->Parent(), nullptr);
  window_->SetFullscreen(false);
  ASSERT_NE(Caption(), nullptr);

  ASSERT_TRUE(SetTheme("default"));
  Pump();
  EXPECT_EQ(window_->RootElement(), content);
  EXPECT_EQ(content->Parent(), nullptr);
  EXPECT_EQ(content->bounds.y, 0);
  EXPECT_TRUE(Native().systemFrame);
}

TEST_F(PaintedCaptionWindowTest, CaptionButtonsMinimizeMaximizeAndClose) {
  ASSERT_TRUE(SetTheme("win31"));
  Open(std::make_shared<Element>());
  ASSERT_NE(Caption(), nullptr);
  window_->SetTitle(u"Project one");
  RecordingRenderer& r = Recorder();
  r.TakeCalls();
  ASSERT_TRUE(window_->Paint(nullptr, nullptr));
  const auto calls = r.TakeCalls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("DrawText \"Project one\"", 0) == 0;
  }));

  auto click = [this](const Rect& button) {
    const Point p{button.x + button.width / 2, button.y + button.height / 2};
    Pointer(kMsgLButtonDown, p);
    Pointer(kMsgLButtonUp, p);
  };
  click(Caption()->Layout().minimizeButton);
  EXPECT_TRUE(Native().IsMinimized());
  click(Caption()->Layout().maximizeButton);
  EXPECT_TRUE(window_->GetPlacement().maximized);
  click(Caption()->Layout().maximizeButton);  // now the restore button
  EXPECT_FALSE(window_->GetPlacement().maximized);
  click(Caption()->Layout().closeButton);
  EXPECT_FALSE(window_->IsCreated());
}

// Without a window manager the window follows the pointer's travel from a press on the caption
// bar until the release; presses on a button or on the content move nothing, and neither does a
// maximized window.
TEST_F(PaintedCaptionWindowTest, DraggingTheCaptionBarMovesTheWindowByThePointersTravel) {
  ASSERT_TRUE(SetTheme("win31"));
  auto content = std::make_shared<Element>();
  Open(content);
  ASSERT_NE(Caption(), nullptr);
  window_->SetPlacement({100, 80, 400, 300, false});
  const float bar = CurrentStyle().titleBarHeight / 2;
  auto at = [this] { return std::pair{window_->GetPlacement().x, window_->GetPlacement().y}; };

  // Client positions as the display reports them: relative to where the window is now.
  Pointer(kMsgLButtonDown, {50, bar});
  EXPECT_TRUE(Native().captured);
  Pointer(kMsgMouseMove, {80, bar + 20});  // 30 right, 20 down
  EXPECT_EQ(at(), std::pair(130, 100));
  Pointer(kMsgMouseMove, {40, bar + 5});  // the window moved: 10 left, 5 down more
  EXPECT_EQ(at(), std::pair(120, 105));
  Pointer(kMsgLButtonUp, {50, bar});  // where the pointer now is over the moved window
  EXPECT_EQ(at(), std::pair(120, 105));
  EXPECT_FALSE(Native().captured);
  Pointer(kMsgMouseMove, {90, bar + 40});  // released: the pointer moves alone
  EXPECT_EQ(at(), std::pair(120, 105));

  const Rect close = Caption()->Layout().closeButton;
  Pointer(kMsgLButtonDown, {close.x + 2, close.y + 2});
  Pointer(kMsgMouseMove, {close.x - 40, close.y + 30});
  EXPECT_EQ(at(), std::pair(120, 105));
  Pointer(kMsgLButtonUp, {close.x - 40, close.y + 30});  // released off the button: no close
  EXPECT_TRUE(window_->IsCreated());

  const float contentY = content->bounds.y + 10;
  Pointer(kMsgLButtonDown, {50, contentY});
  Pointer(kMsgMouseMove, {90, contentY + 40});
  Pointer(kMsgLButtonUp, {90, contentY + 40});
  EXPECT_EQ(at(), std::pair(120, 105));

  window_->ShowMaximized();
  Pump();
  const NativePlacement maximized = Native().GetPlacement();
  Pointer(kMsgLButtonDown, {50, bar});
  Pointer(kMsgMouseMove, {90, bar + 40});
  Pointer(kMsgLButtonUp, {90, bar + 40});
  EXPECT_EQ(Native().GetPlacement().x, maximized.x);
  EXPECT_EQ(Native().GetPlacement().y, maximized.y);
  EXPECT_FALSE(Native().captured);
}

}  // namespace
}  // namespace crl::ui
