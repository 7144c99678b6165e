#include "ui/window/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "ui/core/element_host.h"
#include "ui/core/motion.h"
#include "ui/core/scroll_viewer.h"
#include "ui/core/ui_test_mode.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/tooltip/popup_tooltip.h"
#include "ui/window/message_pump.h"

namespace crl::ui {
namespace {

using Clock = std::chrono::steady_clock;

thread_local std::vector<Window*> tWindows;
std::atomic<uint64_t> gWindowSerial{1};
uint64_t gTooltipCounter = 1;

std::function<std::unique_ptr<Renderer>()>& RendererFactory() {
  static std::function<std::unique_ptr<Renderer>()> factory;
  return factory;
}

MenuPresenter& Presenter() {
  static MenuPresenter presenter;
  return presenter;
}

MenuBarPresenter& BarPresenter() {
  static MenuBarPresenter presenter;
  return presenter;
}

// Narrow text of an element's name for counters: characters 1-127 kept, others "?".
std::string CounterName(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += (c >= 1 && c <= 127) ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

void SetRendererFactory(std::function<std::unique_ptr<Renderer>()> factory) {
  RendererFactory() = std::move(factory);
}

void SetMenuPresenter(MenuPresenter presenter) { Presenter() = std::move(presenter); }

void SetMenuBarPresenter(MenuBarPresenter presenter) { BarPresenter() = std::move(presenter); }

namespace {
thread_local NativeEventFilter tEventFilter;
}  // namespace

void SetNativeEventFilter(NativeEventFilter filter) { tEventFilter = std::move(filter); }

const NativeEventFilter& CurrentNativeEventFilter() { return tEventFilter; }

bool OfferToEventFilter(Window& window, const NativeEvent& event) {
  if (!tEventFilter) return false;
  // A copy: the filter may be removed while it runs.
  const NativeEventFilter filter = tEventFilter;
  return filter(window, event);
}

std::optional<WindowPlacement> MakeWindowPlacement(int32_t x, int32_t y, int32_t w, int32_t h,
                                                   bool maximized) {
  if ((x == 0 && y == 0) || w <= 0 || h <= 0) return std::nullopt;
  return WindowPlacement{x, y, w, h, maximized};
}

std::vector<Window*> ThreadWindows() { return tWindows; }

bool IsThreadWindow(const Window* w) {
  return std::find(tWindows.begin(), tWindows.end(), w) != tWindows.end();
}

Window* ThreadWindowBySerial(uint64_t serial) {
  for (Window* w : tWindows) {
    if (w->Serial() == serial) return w;
  }
  return nullptr;
}

void InvalidateAllWindows() {
  for (Window* w : ThreadWindows()) {
    if (!IsThreadWindow(w)) continue;
    if (auto root = w->RootElement()) root->Invalidate(kDirtyAll);
    w->Relayout();
    w->RequestRepaint(nullptr);
  }
}

Window::Window() : serial_(gWindowSerial.fetch_add(1)) {
  tWindows.push_back(this);
  std::weak_ptr<bool> alive = alive_;
  languageSubscription_ = platform::AddLanguageListener([this, alive] {
    if (alive.expired() || !root_) return;
    root_->Invalidate(kDirtyAll);
    Relayout();
    RequestRepaint(nullptr);
  });
  themeSubscription_ = AddThemeListener([this, alive] {
    if (alive.expired()) return;
    // A theme that draws its own frame brings a painted caption, one that does not removes it.
    if (WantsPaintedCaption() != (caption_ != nullptr)) RebuildHostedRoot();
    if (!root_) return;
    root_->Invalidate(kDirtyAll);
    Relayout();
    RequestRepaint(nullptr);
  });
}

Window::~Window() {
  HideTooltip();
  // Windows this one blocked forget it.
  for (Window* w : ThreadWindows()) {
    if (w->modalBlocker == this) w->modalBlocker = nullptr;
  }
  drag_.End();
  {
    auto lock = lifetime_->LockAndAdvance();
    lifetime_->DetachWindow();
    if (root_) root_->AttachToWindow(nullptr);
    focused_ = savedFocus_ = hovered_ = captured_ = nullptr;
    root_.reset();
  }
  content_.reset();
  menuBar_.reset();
  std::erase(tWindows, this);
  platform::RemoveLanguageListener(languageSubscription_);
  RemoveThemeListener(themeSubscription_);
  CancelTimer(tooltipTimer_);
  CancelTimer(paintRetryTimer_);
  if (native_) OnDestroy();
  native_.reset();
  renderer_.reset();
}

bool Window::Create(std::u16string_view title, float width, float height,
                    const WindowOptions& options) {
  secondary_ = options.secondary || options.popup || options.tool;
  popup_ = options.popup;
  tool_ = options.tool;
  topmost_ = options.topmost;
  tooltip_ = options.popup && options.tooltip;
  NativeBackend& backend = CurrentBackend();
  dpiScale_ = forcedDpiScale_ > 0 ? forcedDpiScale_ : std::max(backend.SystemDpi(), 96.0f) / 96.0f;
  NativeWindowOptions n;
  n.title = std::u16string(title);
  title_ = n.title;
  if (popup_ || tool_) {
    n.pixelWidth = static_cast<int32_t>(std::lround(width * dpiScale_));
    n.pixelHeight = static_cast<int32_t>(std::lround(height * dpiScale_));
    n.x = static_cast<int32_t>(std::lround(options.x));
    n.y = static_cast<int32_t>(std::lround(options.y));
    n.positioned = true;
  } else {
    n.pixelWidth = static_cast<int32_t>(width * dpiScale_);
    n.pixelHeight = static_cast<int32_t>(height * dpiScale_);
  }
  n.popup = popup_;
  n.popupKind = tooltip_ ? kPopupTooltip : options.popupKind;
  n.tool = tool_;
  n.topmost = topmost_;
  if (options.owner && options.owner->native_) n.ownerWindow = options.owner->native_->Id();
  std::weak_ptr<bool> alive = alive_;
  native_ = backend.CreateNativeWindow(n, [this, alive](const NativeEvent& e) {
    if (!alive.expired()) HandleNativeEvent(e);
  });
  if (!native_) return false;
  const Size client = native_->ClientPixels();
  clientWidth_ = static_cast<int32_t>(client.width);
  clientHeight_ = static_cast<int32_t>(client.height);
  if (!options.noRenderer) {
    if (!renderer_) {
      renderer_ = RendererFactory() ? RendererFactory()() : std::make_unique<RecordingRenderer>();
    }
    NativeSurface surface = native_->Surface();
    if (!renderer_ || !renderer_->Initialize(surface, !popup_)) {
      native_.reset();
      return false;
    }
    if (UiTestMode()) renderer_->SetDrawCounting(true);
    renderer_->SetDpi(dpiScale_ * 96.0f);
    if (clientWidth_ > 0 && clientHeight_ > 0) {
      renderer_->Resize(static_cast<uint32_t>(clientWidth_), static_cast<uint32_t>(clientHeight_));
    }
    if (root_) root_->Invalidate(kDirtyAll);
  }
  if (WantsPaintedCaption()) RebuildHostedRoot();
  return true;
}

void Window::Close() {
  if (native_) native_->RequestClose();
}

void Window::OnDestroy() {
  if (!native_) return;
  HideTooltip();
  lastPlacement_ = fullscreen_ ? fullscreenSaved_ : GetPlacement();
  if (!secondary_) PostQuit(0);
}

// --- Content and layout --------------------------------------------------------------------------

void Window::SetContent(std::shared_ptr<Element> content) {
  drag_.End();
  content_ = std::move(content);
  RebuildHostedRoot();
}

void Window::RebuildHostedRoot() {
  drag_.End();
  // Providers made for the old content answer "not available" from now on.
  auto lock = lifetime_->LockAndAdvance();
  if (focused_ && ContainsElement(focused_)) focused_->SetFocused(false);
  focused_ = hovered_ = captured_ = savedFocus_ = nullptr;
  if (root_) root_->AttachToWindow(nullptr);
  if (WantsPaintedCaption()) {
    if (!caption_) caption_ = MakeCaption();
  } else {
    caption_.reset();
  }
  if (native_ && !popup_ && !tool_) native_->SetSystemFrame(!caption_ && !fullscreen_);
  // The content leaves the old hosted root, which may not be the root any more.
  if (content_ && root_ && root_ != content_ && content_->Parent() == root_.get()) {
    root_->RemoveChild(content_.get());
  }
  // A full-screen window shows its content alone: the menu bar leaves the root with the caption.
  const std::shared_ptr<Element> bar = menuBarVisible_ && !fullscreen_ ? menuBar_ : nullptr;
  if (caption_ || bar) {
    root_ = std::make_shared<HostedWindowRoot>(caption_, bar, content_);
  } else {
    root_ = content_;
  }
  if (root_) root_->AttachToWindow(this);
  Relayout();
  RequestRepaint(nullptr);
}

bool Window::WantsPaintedCaption() const {
  return native_ && !popup_ && !tool_ && !fullscreen_ && CurrentCaptionMode() == 1;
}

std::shared_ptr<PaintedCaption> Window::MakeCaption() {
  return std::make_shared<PaintedCaption>(
      [this] { return native_ && native_->IsForeground(); },
      [this] { return native_ && native_->GetPlacement().maximized; },
      [this] { return title_.substr(0, 511); },
      [this](CaptionPart part) { OnCaptionAction(part); });
}

void Window::OnCaptionAction(CaptionPart part) {
  if (!native_) return;
  switch (part) {
    case CaptionPart::Minimize:
      native_->Minimize();
      break;
    case CaptionPart::Maximize:
      native_->SetMaximized(true);
      break;
    case CaptionPart::Restore:
      native_->SetMaximized(false);
      break;
    case CaptionPart::Close:
      Close();
      break;
    case CaptionPart::WindowMenu:
      ShowWindowMenu();
      break;
    default:
      break;
  }
}

namespace {

// The window menu's commands, numbered as the system's window menu numbers them.
constexpr int32_t kWindowMenuSize = 0xF000;
constexpr int32_t kWindowMenuMove = 0xF010;
constexpr int32_t kWindowMenuMinimize = 0xF020;
constexpr int32_t kWindowMenuMaximize = 0xF030;
constexpr int32_t kWindowMenuClose = 0xF060;
constexpr int32_t kWindowMenuRestore = 0xF120;

MenuItem WindowMenuRow(int32_t id, std::u16string text, bool enabled) {
  MenuItem row(id, std::move(text));
  row.enabled = enabled;
  return row;
}

}  // namespace

void Window::ShowWindowMenu() {
  if (!native_) return;
  const bool maximized = native_->GetPlacement().maximized;
  std::vector<MenuItem> rows = {
      WindowMenuRow(kWindowMenuRestore, u"&Restore", maximized),
      WindowMenuRow(kWindowMenuMove, u"&Move", !maximized),
      WindowMenuRow(kWindowMenuSize, u"&Size", !maximized),
      WindowMenuRow(kWindowMenuMinimize, u"Mi&nimize", true),
      WindowMenuRow(kWindowMenuMaximize, u"Ma&ximize", !maximized),
      MenuItem(),
      WindowMenuRow(kWindowMenuClose, u"&Close\tAlt+F4", true)};
  // Under the window-menu button, or at the window's top left without a caption.
  Rect anchor;
  if (caption_) anchor = caption_->Layout().menuButton;
  std::weak_ptr<bool> alive = alive_;
  ShowContextMenu({anchor.x, anchor.y + anchor.height}, std::move(rows),
                  [this, alive](int32_t id) {
                    if (!alive.expired()) RunWindowMenuCommand(id);
                  },
                  false, anchor, {});
}

void Window::RunWindowMenuCommand(int32_t command) {
  if (!native_) return;
  switch (command) {
    case kWindowMenuRestore:
      native_->SetMaximized(false);
      break;
    case kWindowMenuMove:
    case kWindowMenuSize:
      native_->BeginKeyboardMoveResize(command == kWindowMenuSize);
      break;
    case kWindowMenuMinimize:
      native_->Minimize();
      break;
    case kWindowMenuMaximize:
      native_->SetMaximized(true);
      break;
    case kWindowMenuClose:
      Close();
      break;
    default:
      break;
  }
}

bool Window::ContainsElement(const Element* e) const { return SubtreeContains(root_.get(), e); }

void Window::Relayout() {
  if (!root_) return;
  if (inLayout_) {
    root_->Invalidate(kDirtyMeasure | kDirtyArrange);
    return;
  }
  if (clientWidth_ <= 0 || clientHeight_ <= 0) return;
  inLayout_ = true;
  std::shared_ptr<Element> root = root_;
  const float w = static_cast<float>(clientWidth_) / dpiScale_;
  const float h = static_cast<float>(clientHeight_) / dpiScale_;
  root->Measure({w, w, h, h});
  if (root == root_) root->Arrange({0, 0, w, h});
  inLayout_ = false;
}

void Window::RequestRepaint(Element* source) {
  if (!native_ || frameRequested_) return;
  frameRequested_ = true;
  if (UiTestMode()) {
    std::string name;
    if (!source) name = "(no source)";
    else if (!source->automationId.empty()) name = CounterName(source->automationId);
    else if (!source->accessibleName.empty()) name = CounterName(source->accessibleName);
    else name = typeid(*source).name();
    ++repaintSources_[name];
  }
}

void Window::ForgetElement(const Element* e) {
  if (focused_ == e) focused_ = nullptr;
  if (savedFocus_ == e) savedFocus_ = nullptr;
  if (hovered_ == e) hovered_ = nullptr;
  if (captured_ == e) {
    captured_ = nullptr;
    if (native_ && !syntheticInput_) native_->CapturePointer(false);
  }
}

void Window::SetFocus(Element* element) {
  ValidateTargets();
  if (element && (!ContainsElement(element) || !element->IsEnabledInTree())) element = nullptr;
  if (element == focused_) return;
  if (focused_) {
    Element* old = focused_;
    focused_ = nullptr;
    old->SetFocused(false);
  }
  if (element && element->focusable && ContainsElement(element)) {
    focused_ = element;
    element->SetFocused(true);
    ScrollViewer::ScrollIntoView(element);
    RaiseAccessibleFocusChanged(element);
  }
  if (tooltipFromKeyboard_) HideTooltip();
  UpdateImeAssociation();
}

void Window::UpdateImeAssociation() {
  if (!native_) return;
  if (dynamic_cast<TextInputClient*>(focused_)) {
    if (imeDetached_) {
      imeDetached_ = false;
      native_->SetTextInput(true);
    }
    PositionImeWindows();
  } else if (!imeDetached_) {
    imeDetached_ = true;
    native_->SetTextInput(false);
  }
}

void Window::PositionImeWindows() {
  auto* client = dynamic_cast<TextInputClient*>(focused_);
  if (imePositioning_ || !native_ || !client) return;
  imePositioning_ = true;
  const Rect caret = client->CaretRect();
  // A caret that is not a number has no place on the screen.
  if (std::isfinite(caret.x) && std::isfinite(caret.y) && std::isfinite(caret.height)) {
    const Point at{std::round(caret.x * dpiScale_), std::round(caret.y * dpiScale_)};
    native_->PlaceInputMethod(at,
                              {at.x, at.y + std::round(std::max(caret.height, 1.0f) * dpiScale_)});
  }
  imePositioning_ = false;
}

bool Window::HandleImeComposition(const NativeEvent& e) {
  auto* client = dynamic_cast<TextInputClient*>(focused_);
  if (!client) return false;
  if (e.hasResult) {
    std::u16string_view result = e.result;
    while (!result.empty() && result.back() == u'\0')
      result.remove_suffix(1);
    if (!result.empty())
      client->CommitText(result);
    else if (client->HasComposition())
      client->CancelComposition();
  }
  if (e.hasComposition) {
    if (!e.composition.empty()) {
      const auto length = static_cast<int32_t>(e.composition.size());
      const int32_t caret = e.caret < 0 || e.caret > length ? length : e.caret;
      if (e.clauseStart >= 0 && e.clauseStart <= length) {
        client->SetComposition(e.composition, e.clauseStart,
                               std::clamp(e.clauseLength, 0, length - e.clauseStart), -1, 0);
      } else {
        client->SetComposition(e.composition, caret, 0, -1, 0);
      }
    } else if (client->HasComposition()) {
      client->CancelComposition();
    }
  }
  return true;
}

// --- Placement ------------------------------------------------------------------------------------

WindowPlacement Window::GetPlacement() const {
  if (!native_) return lastPlacement_;
  if (fullscreen_) return fullscreenSaved_;
  const NativePlacement p = native_->GetPlacement();
  return {p.x, p.y, p.width, p.height, p.maximized};
}

void Window::SetPlacement(const WindowPlacement& p) {
  if (!native_ || p.width <= 0 || p.height <= 0) return;
  WindowPlacement q = p;
  const Rect area = CurrentBackend().WorkArea();
  const Rect onScreen = IntersectRects({static_cast<float>(q.x), static_cast<float>(q.y),
                                        static_cast<float>(q.width), static_cast<float>(q.height)},
                                       area);
  if (!(onScreen.width > 0) || !(onScreen.height > 0)) {
    // Lies on no monitor: moved into the work area, shrunk to fit and centred.
    q.width = std::min(q.width, static_cast<int32_t>(area.width));
    q.height = std::min(q.height, static_cast<int32_t>(area.height));
    q.x = static_cast<int32_t>(area.x) + std::max(0, (static_cast<int32_t>(area.width) - q.width) / 2);
    q.y = static_cast<int32_t>(area.y) + std::max(0, (static_cast<int32_t>(area.height) - q.height) / 2);
  }
  native_->SetPlacement({q.x, q.y, q.width, q.height, q.maximized});
  const Size client = native_->ClientPixels();
  if (client.width > 0 && client.height > 0) OnResize(static_cast<int32_t>(client.width),
                                                      static_cast<int32_t>(client.height));
}

void Window::ShowInitial(float width, float height, std::optional<WindowPlacement> placement) {
  if (!native_) return;
  if (UiTestMode()) {
    const Rect area = CurrentBackend().WorkArea();
    const int32_t w = static_cast<int32_t>(width * dpiScale_);
    const int32_t h = static_cast<int32_t>(height * dpiScale_);
    native_->SetPlacement({static_cast<int32_t>(area.x) + std::max(0, (static_cast<int32_t>(area.width) - w) / 2),
                           static_cast<int32_t>(area.y) + std::max(0, (static_cast<int32_t>(area.height) - h) / 2),
                           w, h, false});
    OnResize(w, h);
    native_->Show(true, false);
    return;
  }
  if (placement) {
    SetPlacement(*placement);
    native_->Show(true, placement->maximized);
  } else {
    native_->Show(true, true);
  }
}

void Window::ShowAndActivate() {
  if (native_) native_->Show(true, false);
}

void Window::ShowMaximized() {
  if (native_) native_->Show(true, true);
}

void Window::ShowNoActivate() {
  if (native_) native_->Show(false, false);
}

void Window::Hide() {
  if (!native_) return;
  HideTooltip();
  native_->Hide();
}

void Window::SetFullscreen(bool on) {
  if (!native_ || on == fullscreen_) return;
  if (on) {
    fullscreenSaved_ = GetPlacement();
    fullscreen_ = true;
    RebuildHostedRoot();
    native_->SetFullscreen(true);
  } else {
    fullscreen_ = false;
    native_->SetFullscreen(false);
    RebuildHostedRoot();
    SetPlacement(fullscreenSaved_);
  }
}

void Window::ResizeAndCenter(float width, float height) {
  if (!native_ || !(width > 0) || !(height > 0)) return;
  const int32_t w = static_cast<int32_t>(std::lround(width * dpiScale_));
  const int32_t h = static_cast<int32_t>(std::lround(height * dpiScale_));
  const Rect area = CurrentBackend().WorkArea();
  native_->SetPlacement(
      {static_cast<int32_t>(area.x) + std::max(0, (static_cast<int32_t>(area.width) - w) / 2),
       static_cast<int32_t>(area.y) + std::max(0, (static_cast<int32_t>(area.height) - h) / 2), w,
       h, false});
  native_->Show(false, false);
  OnResize(w, h);
}

bool Window::EmulateDisplay(int32_t width, int32_t height, float scale) {
  if (!UiTestMode() || width < 1 || height < 1 || !(scale >= 0.5f && scale <= 4.0f) ||
      clientWidth_ <= 0 || clientHeight_ <= 0) {
    return false;
  }
  if (!emulation_.active) {
    const float s = std::max(dpiScale_, 0.01f);
    emulation_.active = true;
    emulation_.dpiScale = dpiScale_;
    emulation_.forcedScale = forcedDpiScale_;
    emulation_.logicalWidth = static_cast<int32_t>(std::lround(clientWidth_ / s));
    emulation_.logicalHeight = static_cast<int32_t>(std::lround(clientHeight_ / s));
    emulation_.rect = GetPlacement();
  }
  forcedDpiScale_ = dpiScale_ = scale;
  if (renderer_) renderer_->SetDpi(scale * 96.0f);
  ResizeAndCenter(std::round(static_cast<float>(width) / scale),
                  std::round(static_cast<float>(height) / scale));
  if (root_) root_->Invalidate(kDirtyAll);
  Relayout();
  RequestRepaint(nullptr);
  return true;
}

void Window::RestoreDisplay() {
  if (!emulation_.active) return;
  dpiScale_ = emulation_.dpiScale;
  forcedDpiScale_ = emulation_.forcedScale;
  if (renderer_) renderer_->SetDpi(dpiScale_ * 96.0f);
  ResizeAndCenter(static_cast<float>(emulation_.logicalWidth),
                  static_cast<float>(emulation_.logicalHeight));
  if (emulation_.rect.maximized) {
    ShowMaximized();
  } else if (emulation_.rect.width > 0 && emulation_.rect.height > 0) {
    WindowPlacement p = emulation_.rect;
    SetPlacement(p);
  }
  emulation_ = Emulation{};
  if (root_) root_->Invalidate(kDirtyAll);
  Relayout();
  RequestRepaint(nullptr);
}

void Window::SetTitle(std::u16string_view title) {
  title_ = std::u16string(title);
  if (native_) native_->SetTitle(title);
  if (caption_) caption_->Invalidate(kDirtyPaint);
}

Size Window::SizeInDips() const {
  if (native_) {
    const NativePlacement p = native_->GetPlacement();
    return {p.width / dpiScale_, p.height / dpiScale_};
  }
  if (lastPlacement_.width > 0 && lastPlacement_.height > 0) {
    return {lastPlacement_.width / dpiScale_, lastPlacement_.height / dpiScale_};
  }
  return {1400, 900};
}

void Window::SetFrameRate(double fps) {
  if (!std::isfinite(fps) || !(fps > 0)) targetFrameRate_ = 60;
  else targetFrameRate_ = std::clamp(fps, 1.0, 1000.0);
}

void Window::SetUiScale(float scale) {
  ::crl::ui::SetUiScale(scale);
  InvalidateAllWindows();
  if (onUiScale) onUiScale(UiScale());
  Announce(u"Interface size " + FormatScaleLabel(UiScale()));
}

bool Window::IsForeground() const { return native_ && native_->IsForeground(); }
bool Window::IsHidden() const { return native_ && !native_->IsVisible(); }

bool Window::IsInteractive() const {
  return native_ && native_->IsVisible() && !native_->IsMinimized() &&
         CurrentBackend().AppHasForeground();
}

Size Window::ClientSizeDips() const {
  const float s = std::max(dpiScale_, 0.01f);
  return {clientWidth_ / s, clientHeight_ / s};
}

void Window::OnResize(int32_t width, int32_t height) {
  HideTooltip();
  clientWidth_ = width;
  clientHeight_ = height;
  if (width <= 0 || height <= 0) return;
  if (renderer_) renderer_->Resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  Relayout();
  RequestRepaint(nullptr);
}

// --- Coordinates ----------------------------------------------------------------------------------

Point Window::PixelsToDips(Point p) const { return {p.x / dpiScale_, p.y / dpiScale_}; }

Point Window::ScreenToDips(Point screen) const {
  if (!native_) return {};
  return PixelsToDips(native_->ScreenToClient(screen));
}

Rect Window::DipRectToScreen(const Rect& r) const {
  if (!native_) return {};
  const float left = std::round(r.x * dpiScale_), top = std::round(r.y * dpiScale_);
  const float right = std::round((r.x + r.width) * dpiScale_);
  const float bottom = std::round((r.y + r.height) * dpiScale_);
  const Point origin = native_->ClientToScreen({left, top});
  return {origin.x, origin.y, right - left, bottom - top};
}

Rect Window::ElementScreenRect(const Element* e) const {
  if (!e || !ContainsElement(e)) return {};
  return DipRectToScreen(e->bounds);
}

Point Window::WindowToContent(Point p) const {
  if (syntheticInput_) return p;
  Point q = p;
  Matrix3x2 inverse;
  if (!contentTransform_.IsIdentity() && Invert(contentTransform_, inverse)) q = inverse.Apply(p);
  if (onPointerTransform) q = onPointerTransform(q);
  return q;
}

void Window::SetContentTransform(const Matrix3x2& t) {
  if (t == contentTransform_) return;
  contentTransform_ = t;
  RequestRepaint(nullptr);
}

// --- Painting -------------------------------------------------------------------------------------

bool Window::Paint(const std::filesystem::path* capturePath, FrameCapture* capture) {
  if (inLayout_ || !renderer_) return false;
  std::shared_ptr<Element> root = root_;
  const auto t0 = Clock::now();
  if (root && ((root->dirty & (kDirtyMeasure | kDirtyArrange)) ||
               root->bounds.width != clientWidth_ / dpiScale_)) {
    Relayout();
    if (root != root_) return false;
  }
  const auto t1 = Clock::now();
  layoutTotal_ += std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (!renderer_->BeginFrame()) return false;
  const auto t2 = Clock::now();
  beginTotal_ += std::chrono::duration<double, std::milli>(t2 - t1).count();
  const bool transformed = !contentTransform_.IsIdentity();
  if (transformed) renderer_->PushTransform(contentTransform_);
  if (!(onPaintBackground && onPaintBackground(*renderer_))) {
    renderer_->Clear(CurrentStyle().background);
  }
  if (root) root->PaintElement(*renderer_);
  const auto t3 = Clock::now();
  treeTotal_ += std::chrono::duration<double, std::milli>(t3 - t2).count();
  drag_.PaintDragVisual(*renderer_);
  if (onPaintOverlay) {
    onPaintOverlay(*renderer_);
    if (root) {
      Element* top = TopFocusScope(root.get());
      if (top && top != root.get()) top->PaintElement(*renderer_);
    }
  }
  if (transformed) renderer_->PopTransform();
  const bool presented = renderer_->Present(capturePath, capture);
  const auto t4 = Clock::now();
  const double present = renderer_->Stats().lastPresentMs;
  endTotal_ += std::chrono::duration<double, std::milli>(t4 - t3).count();
  ++framesRendered_;
  ++stageFrames_;
  const double ms14 = std::chrono::duration<double, std::milli>(t4 - t1).count();
  const double ms34 = std::chrono::duration<double, std::milli>(t4 - t3).count();
  RecordFrameTimes(std::max(ms14 - present, 0.0), present,
                   std::chrono::duration<double, std::milli>(t3 - t2).count(),
                   std::max(ms34 - present, 0.0));
  return presented;
}

void Window::RecordFrameTimes(double frame, double present, double tree, double end) {
  const double values[4] = {frame, present, tree, end};
  for (size_t i = 0; i < 4; ++i) timings_.rings[i][timings_.writeIndex] = values[i];
  timings_.writeIndex = (timings_.writeIndex + 1) % 512;
  timings_.count = std::min<size_t>(timings_.count + 1, 512);
}

bool Window::SaveSnapshot(const std::filesystem::path& path) {
  if (path.empty()) return false;
  for (int i = 0; i < 120; ++i) {
    if (Paint(&path, nullptr)) return true;
  }
  return false;
}

bool Window::CaptureFrame(FrameCapture& capture) {
  for (int i = 0; i < 120; ++i) {
    capture.complete = false;
    if (Paint(nullptr, &capture) && capture.complete) return true;
  }
  return false;
}

// --- Frame step -----------------------------------------------------------------------------------

void HideOtherTooltips(Window* keep) {
  for (Window* w : ThreadWindows()) {
    if (w != keep && IsThreadWindow(w) && (w->TooltipShown() || w->TooltipPending())) {
      w->HideTooltip();
    }
  }
}

void TidyTooltips() {
  Window* newest = nullptr;
  uint64_t best = 0;
  for (Window* w : ThreadWindows()) {
    if (!IsThreadWindow(w)) continue;
    if ((w->TooltipShown() || w->TooltipPending() || w->TooltipWindow()) && !w->IsInteractive()) {
      w->HideTooltip();
    }
  }
  for (Window* w : ThreadWindows()) {
    if (IsThreadWindow(w) && w->TooltipShown() && (!newest || w->TooltipSequence() > best)) {
      newest = w;
      best = w->TooltipSequence();
    }
  }
  if (newest) HideOtherTooltips(newest);
}

void AdvanceFrame(double step) {
  AdvanceMotions(step);
  TidyTooltips();
  const std::vector<Window*> windows = ThreadWindows();
  for (Window* w : windows) {
    if (IsThreadWindow(w) && w->onFrameTick) w->onFrameTick(step);
  }
  for (Window* w : windows) {
    if (!IsThreadWindow(w) || !w->frameRequested_ || !w->native_ || !w->native_->IsVisible()) {
      continue;
    }
    w->frameRequested_ = false;
    if (w->Paint(nullptr, nullptr)) {
      CancelTimer(w->paintRetryTimer_);
      w->paintRetryTimer_ = 0;
    } else if (!TimerPending(w->paintRetryTimer_)) {
      // A failed paint (renderer busy or not ready) is tried again after 10 ms.
      std::weak_ptr<bool> alive = w->alive_;
      w->paintRetryTimer_ = StartTimer(std::chrono::milliseconds(10), [w, alive] {
        if (alive.expired()) return;
        w->paintRetryTimer_ = 0;
        if (w->native_ && !w->frameRequested_) w->frameRequested_ = true;
      });
    }
  }
}

// --- Menus ----------------------------------------------------------------------------------------

void Window::SetMenuBar(std::vector<MenuSpec> specs, std::function<void(int32_t)> handler) {
  if (!native_) return;
  menuHandler_ = std::move(handler);
  const bool created = !menuBar_;
  if (created) menuBar_ = std::make_shared<MenuBar>();
  menuBar_->SetMenus(specs, MenuCommandForwarder());
  menuSpecs_ = std::move(specs);
  if (created) RebuildHostedRoot();
  RequestRepaint(nullptr);
}

std::function<void(int32_t)> Window::MenuCommandForwarder() {
  // The handler is looked up when a command is chosen: a later SetMenuBar may have replaced it.
  std::weak_ptr<bool> alive = alive_;
  return [this, alive](int32_t id) {
    if (alive.expired() || !menuHandler_) return;
    auto handler = menuHandler_;
    handler(id);
  };
}

bool Window::MenuBarUsable() const {
  return menuBar_ && menuBarVisible_ && !fullscreen_;
}

int32_t Window::ShowMenuBarMenu(Element& bar, int32_t index, bool fromKeyboard) {
  auto* menuBar = dynamic_cast<MenuBar*>(&bar);
  if (!native_ || !menuBar || !BarPresenter()) return 0;
  ++popupMenuSequence_;
  // The presenter is copied: the session may install another one while it runs.
  const MenuBarPresenter presenter = BarPresenter();
  return presenter(*this, *menuBar, index, !fromKeyboard);
}

namespace {

// Within one list the first row with the id decides; true when a value changed.
bool SetMenuFlag(std::vector<MenuItem>& rows, int32_t id, bool value, bool MenuItem::* field) {
  for (MenuItem& row : rows) {
    if (row.commandId == id) {
      if (row.*field != value) {
        row.*field = value;
        return true;
      }
      return false;
    }
    if (SetMenuFlag(row.children, id, value, field)) return true;
  }
  return false;
}

}  // namespace

void Window::MenuSpecsChanged() {
  if (menuBar_) menuBar_->SetMenus(menuSpecs_, MenuCommandForwarder());
  RequestRepaint(nullptr);
}

void Window::SetMenuChecked(int32_t id, bool checked) {
  bool changed = false;
  for (MenuSpec& spec : menuSpecs_) changed |= SetMenuFlag(spec.rows, id, checked, &MenuItem::checked);
  if (changed) MenuSpecsChanged();
}

void Window::SetMenuEnabled(int32_t id, bool enabled) {
  bool changed = false;
  for (MenuSpec& spec : menuSpecs_) changed |= SetMenuFlag(spec.rows, id, enabled, &MenuItem::enabled);
  if (changed) MenuSpecsChanged();
}

void Window::ShowContextMenu(Point point, std::vector<MenuItem> rows,
                             std::function<void(int32_t)> chosen, bool flag, Rect anchor,
                             std::function<void()> dismissed) {
  auto dismissal = std::make_shared<detail::MenuDismissal>(std::move(dismissed));
  if (!native_ || rows.empty()) return;
  auto command = [dismissal, chosen = std::move(chosen)](int32_t id) {
    dismissal->Fire();
    if (chosen) chosen(id);
  };
  ++popupMenuSequence_;
  if (UiTestMode() && rows.size() == 1 && rows[0].enabled && rows[0].commandId != 0 &&
      rows[0].children.empty()) {
    command(rows[0].commandId);
    return;
  }
  if (!(anchor.width > 0) && !(anchor.height > 0)) anchor = {point.x, point.y, 0, 0};
  if (Presenter()) {
    Presenter()(*this, point, rows, flag, anchor,
                [command](int32_t id) {
                  if (id != 0) command(id);
                },
                {});
  }
  dismissal->Fire();
}

// --- Tooltips -------------------------------------------------------------------------------------

void Window::ScheduleTooltip(std::u16string text, Point anchor, bool fromKeyboard, int32_t kind) {
  if (!native_ || text.empty() || !IsInteractive()) {
    HideTooltip();
    return;
  }
  if (tooltipPending_ && tooltipPendingText_ == text && tooltipPendingKind_ == kind) return;
  if (tooltipShown_ && tooltipShownText_ == platform::Translate(text) && tooltipShownKind_ == kind) {
    return;
  }
  tooltipPendingText_ = std::move(text);
  tooltipPendingKind_ = kind;
  tooltipPendingAnchor_ = anchor;
  tooltipFromKeyboard_ = fromKeyboard;
  CancelTimer(tooltipTimer_);
  std::weak_ptr<bool> alive = alive_;
  tooltipTimer_ = StartTimer(std::chrono::milliseconds(CurrentBackend().DoubleClickTimeMs()),
                             [this, alive] {
                               if (!alive.expired()) FireTooltipTimer();
                             });
  tooltipPending_ = true;
}

void Window::FireTooltipTimer() {
  tooltipTimer_ = 0;
  tooltipPending_ = false;
  if (tooltipPendingText_.empty()) return;
  std::u16string text = std::move(tooltipPendingText_);
  tooltipPendingText_.clear();
  const int32_t kind = tooltipPendingKind_;
  tooltipPendingKind_ = 0;
  ShowTooltip(std::move(text), tooltipPendingAnchor_, kind);
}

void Window::ShowTooltip(std::u16string text, Point anchor, int32_t kind) {
  if (!native_ || text.empty() || !IsInteractive()) {
    HideTooltip();
    return;
  }
  HideOtherTooltips(this);
  tooltipWindow_.reset();
  tooltipShown_ = false;
  const std::u16string translated = platform::Translate(text);
  auto element = std::make_shared<PopupTooltip>(translated, 0);
  const Size size = element->Measure({0, 640, 0, 280});
  const Style& style = CurrentStyle();
  const float left = std::round(anchor.x * dpiScale_);
  const float bottom = std::round((anchor.y + style.rowHeight * 0.5f) * dpiScale_);
  const Point screen = native_->ClientToScreen({left, bottom});
  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.popup = true;
  options.tooltip = true;
  options.owner = this;
  options.x = screen.x;
  options.y = screen.y;
  if (!window->Create(u"Tooltip", std::ceil(size.width), std::ceil(size.height), options)) return;
  window->SetContent(element);
  window->ShowNoActivate();
  tooltipWindow_ = std::move(window);
  tooltipShownText_ = translated;
  tooltipShownKind_ = kind;
  tooltipShown_ = true;
  tooltipSequence_ = gTooltipCounter++;
}

void Window::HideTooltip() {
  CancelTimer(tooltipTimer_);
  tooltipTimer_ = 0;
  tooltipPending_ = false;
  tooltipPendingText_.clear();
  tooltipPendingKind_ = 0;
  tooltipFromKeyboard_ = false;
  tooltipWindow_.reset();
  tooltipShown_ = false;
  tooltipShownText_.clear();
  tooltipShownKind_ = 0;
}

// --- Drags and announcements ----------------------------------------------------------------------

void Window::BeginDrag(DragPayload payload, DragPainter painter) {
  BeginDragAt(std::move(payload), std::move(painter), {0, 0});
}

void Window::BeginDragAt(DragPayload payload, DragPainter painter, Point origin) {
  if (payload.Empty()) return;
  CancelDrag();
  HideTooltip();
  payload.internal = true;
  if (origin.x == 0 && origin.y == 0 && native_) {
    origin = WindowToContent(PixelsToDips(native_->CursorClientPosition()));
  }
  drag_.Begin(std::move(payload), std::move(painter), origin);
  SetCounter("test_drag_started", 1);
  SetCounter("test_drag_active", 1);
  if (native_ && !syntheticInput_) native_->CapturePointer(true);
  RequestRepaint(nullptr);
}

void Window::CancelDrag() {
  if (!drag_.IsActive()) return;
  const bool hadPaths = !drag_.Payload().paths.empty();
  drag_.Cancel(root_.get());
  if (hadPaths && onFileDragFeedback) onFileDragFeedback({}, {0, 0});
  SetCounter("test_drag_active", 0);
  ReleaseCapture();
  RequestRepaint(nullptr);
}

void Window::SetTaskbarProgress(int32_t state, float fraction) {
  const float f = std::isnan(fraction) || fraction >= 1 ? 1.0f : std::max(fraction, 0.0f);
  if (state == taskbarState_ &&
      (state == 0 || state == 4 || std::fabs(f - taskbarValue_) < 0.0005f)) {
    return;
  }
  taskbarState_ = state;
  taskbarValue_ = f;
  if (popup_ || !native_) return;
  if (state >= 1 && state <= 3) {
    native_->ShowProgress(state, static_cast<int32_t>(std::floor(f * 1000 + 0.5f)));
  } else {
    native_->ShowProgress(state == 4 ? 4 : 0, 0);
  }
}

void Window::SetOpacity(float opacity) {
  if (native_ && !std::isnan(opacity)) native_->SetOpacity(std::clamp(opacity, 0.0f, 1.0f));
}

void Window::SetClickThrough(bool on) {
  if (native_) native_->SetClickThrough(on);
}

void BringToFrontOrFlash(Window* window) {
  if (!window || !window->Native()) return;
  NativeWindow* native = window->Native();
  if (native->IsMinimized()) native->Show(false, false);
  if (CurrentBackend().AppHasForeground()) {
    native->Activate();
  } else {
    native->RequestAttention();
  }
}

bool Window::BeginFileDrag(const std::vector<std::filesystem::path>& paths) {
  if (paths.empty() || !native_) return false;
  std::vector<std::string> absolute;
  absolute.reserve(paths.size());
  for (const auto& path : paths) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error && !full.empty()) absolute.push_back(full.lexically_normal().string());
  }
  if (absolute.empty()) return false;
  return native_->DragFilesOut(absolute);
}

DropEffect Window::FileDragEffect(const std::vector<std::filesystem::path>& paths, Point point) {
  if (onFileDragFeedback) return onFileDragFeedback(paths, point);
  return onFileDrop && !paths.empty() ? 1 : 0;
}

void Window::RaiseAccessibleFocusChanged(Element* element) {
  if (!element || !ContainsElement(element)) return;
  if (onAccessibleFocusChanged) onAccessibleFocusChanged(element);
}

void Window::Announce(std::u16string_view text) {
  if (text.empty() || !root_) return;
  announcements_.emplace_back(text);
}

}  // namespace crl::ui
