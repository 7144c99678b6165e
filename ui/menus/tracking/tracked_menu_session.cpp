#include "ui/menus/tracking/tracked_menu_session.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "platform/text/char_class.h"
#include "platform/time/monotonic_clock.h"
#include "ui/caption/menu_bar.h"
#include "ui/core/virtual_keys.h"
#include "ui/menus/rows/menu_item_text.h"
#include "ui/window/native_backend.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

constexpr uint32_t kFrameTickMs = 16;
constexpr uint32_t kFirstScrollRepeatMs = 300;
constexpr uint32_t kScrollRepeatMs = 65;
constexpr SizeConstraints kLevelConstraints{0, 480, 0, 2000};

bool IsPrimaryPress(uint32_t m) { return m == kMsgLButtonDown || m == kMsgLButtonDblClk; }
bool IsSecondaryPress(uint32_t m) { return m == kMsgRButtonDown || m == 0x0206; }

}  // namespace

float FitSpan(float preferred, float alternative, float size, float workStart, float workEnd) {
  const float room = workEnd - preferred;
  float at = preferred;
  if (size > room && alternative + size - workStart > room) at = alternative;
  if (at + size > workEnd) at = workEnd - size;
  if (at < workStart) at = workStart;
  return at;
}

TrackedMenuSession::TrackedMenuSession(Window& owner, MenuSessionPlatform& platform,
                                       std::vector<MenuItem> items, bool buttonHeld, Rect anchor)
    : owner_(&owner),
      ownerSerial_(owner.Serial()),
      platform_(platform),
      anchor_(anchor),
      items_(std::move(items)),
      buttonHeld_(buttonHeld),
      ignoreFirstUp_(buttonHeld) {}

TrackedMenuSession::TrackedMenuSession(Window& owner, MenuSessionPlatform& platform, MenuBar& bar,
                                       int32_t index, bool byPointer)
    : owner_(&owner),
      ownerSerial_(owner.Serial()),
      platform_(platform),
      bar_(bar.weak_from_this()),
      activeBarIndex_(index),
      buttonHeld_(byPointer) {}

TrackedMenuSession::~TrackedMenuSession() {
  if (started_) Finish();
}

Window* TrackedMenuSession::Owner() const {
  // The owner is looked up by its serial: the session ticks every window, which may close it.
  return ThreadWindowBySerial(ownerSerial_) == owner_ ? owner_ : nullptr;
}

MenuBar* TrackedMenuSession::Bar() const {
  return static_cast<MenuBar*>(bar_.lock().get());
}

// --- Start and finish ---------------------------------------------------------------------------

std::unique_ptr<Window> TrackedMenuSession::MakeLevelWindow(Window& owner, const PopupMenu&, Size size,
                                                            Point screen) {
  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.popup = true;
  options.owner = &owner;
  options.x = screen.x;
  options.y = screen.y;
  // A list hung under a control is a drop-down; anything else is a popup menu.
  options.popupKind = anchor_.width > 0 && bar_.expired() ? kPopupDropdownMenu : kPopupMenu;
  if (!window->Create(u"Menu", std::ceil(size.width), std::ceil(size.height), options)) return nullptr;
  return window;
}

bool TrackedMenuSession::Start() {
  Window* owner = Owner();
  if (!owner || started_) return false;
  std::vector<MenuItem> rows;
  Rect anchor = anchor_;
  if (MenuBar* bar = Bar()) {
    if (!bar->IsValidBarMenu(activeBarIndex_)) return false;
    rows = bar->Menus()[static_cast<size_t>(activeBarIndex_)].rows;
    anchor = bar->Titles()[static_cast<size_t>(activeBarIndex_)].rect;
  } else {
    rows = items_;
  }
  if (rows.empty()) return false;
  auto menu = std::make_shared<PopupMenu>(std::move(rows));
  const Size measured = menu->Measure(kLevelConstraints);
  const Rect screenAnchor = owner->DipRectToScreen(anchor);
  std::unique_ptr<Window> window =
      MakeLevelWindow(*owner, *menu, measured, {screenAnchor.x, screenAnchor.y + screenAnchor.height});
  if (!window) return false;
  started_ = true;
  Level level;
  level.window = std::move(window);
  level.menu = menu;
  level.serial = nextSerial_++;
  levels_.push_back(std::move(level));
  BindLevel(0);
  levels_[0].window->SetContent(menu);
  levels_[0].window->SetFocus(menu.get());
  PlaceRoot(anchor);
  if (buttonHeld_) {
    menu->SetPressedState(true, menu->Highlighted(), false);
  } else if (Bar()) {
    menu->SetHighlight(menu->NextSelectable(-1, 1), false);
  }
  levels_[0].window->ShowNoActivate();
  showDelay_ = platform_.MenuShowDelay();
  lastTickMs_ = platform::MonotonicMilliseconds();
  return true;
}

void TrackedMenuSession::BeginTracking() {
  if (levels_.empty()) {
    running_ = false;
    return;
  }
  platform_.TakeCapture(*levels_[0].window);
  if (!platform_.HoldsCapture(*levels_[0].window)) running_ = false;
  platform_.SetTimer(kMenuFrameTimer, kFrameTickMs);
}

void TrackedMenuSession::Finish() {
  if (finished_) return;
  finished_ = true;
  running_ = false;
  platform_.KillTimer(kMenuFrameTimer);
  CancelDelay();
  StopScrollRepeat();
  if (!levels_.empty() && IsThreadWindow(levels_[0].window.get())) {
    if (platform_.HoldsCapture(*levels_[0].window)) platform_.ReleaseCapture(*levels_[0].window);
  }
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) it->window->Hide();
  if (replayPending_) platform_.ReplayClick(replay_);
  while (!levels_.empty()) levels_.pop_back();
}

void TrackedMenuSession::BindLevel(int32_t level) {
  PopupMenu& menu = *levels_[static_cast<size_t>(level)].menu;
  menu.onActivate = [this](int32_t id) {
    result_ = id;
    running_ = false;
  };
  menu.onDismiss = [this, level] {
    if (result_ != 0) return;
    if (level == 0) {
      running_ = false;
    } else {
      pendingCloseFrom_ = pendingCloseFrom_ < 0 ? level : std::min(pendingCloseFrom_, level);
    }
  };
  menu.onOpenSubmenu = [this, level](int32_t row, bool byKeyboard) {
    requestLevel_ = level;
    requestItem_ = row;
    requestSelectFirst_ = byKeyboard;
    requestPending_ = true;
  };
  menu.onHighlightChanged = [this, level] {
    if (static_cast<size_t>(level) < levels_.size()) {
      Level& l = levels_[static_cast<size_t>(level)];
      l.window->RaiseAccessibleFocusChanged(l.menu.get());
    }
  };
  if (level != 0 || !Bar()) return;
  menu.onSideways = [this](int32_t direction) {
    MenuBar* bar = Bar();
    const auto n = bar ? static_cast<int32_t>(bar->Menus().size()) : 0;
    if (n == 0) return false;
    return OpenBarMenu(((n + activeBarIndex_ + direction) % n + n) % n, true);
  };
  menu.onBarMnemonic = [this](char16_t character) {
    MenuBar* bar = Bar();
    if (!bar) return false;
    const char16_t wanted = platform::LowerCaseUnit(character);
    const std::vector<MenuSpec>& menus = bar->Menus();
    for (size_t i = 0; i < menus.size(); ++i) {
      if (MenuMnemonic(platform::Translate(menus[i].title)) != wanted) continue;
      if (static_cast<int32_t>(i) != activeBarIndex_) OpenBarMenu(static_cast<int32_t>(i), true);
      return true;
    }
    return false;
  };
}

// --- Messages -----------------------------------------------------------------------------------

void TrackedMenuSession::Dispatch(const MenuMessage& m) {
  if (!running_ || levels_.empty()) return;
  switch (m.kind) {
    case MenuMessage::Kind::Timer:
      HandleTimer(m.timerId);
      break;
    case MenuMessage::Kind::Key:
      HandleKey(m);
      break;
    case MenuMessage::Kind::Pointer:
      HandlePointer(m);
      break;
    case MenuMessage::Kind::Deactivated:
      running_ = false;
      break;
  }
}

void TrackedMenuSession::AfterMessage() {
  if (requestPending_) {
    requestPending_ = false;
    OpenSubmenu(requestLevel_, requestItem_, requestSelectFirst_);
  }
  if (pendingCloseFrom_ >= 0) {
    const int32_t from = pendingCloseFrom_;
    pendingCloseFrom_ = -1;
    CloseFrom(from);
  }
  Window* owner = Owner();
  if (!owner || levels_.empty() || !IsThreadWindow(levels_[0].window.get()) ||
      !platform_.HoldsCapture(*levels_[0].window)) {
    running_ = false;
    return;
  }
  if (activeBarIndex_ < 0) return;  // a context menu
  MenuBar* bar = Bar();
  if (!bar || !owner->ContainsElement(bar) || !bar->IsValidBarMenu(activeBarIndex_)) running_ = false;
}

void TrackedMenuSession::HandleTimer(uint32_t id) {
  const int64_t now = platform::MonotonicMilliseconds();
  if (id == kMenuFrameTimer) {
    const double seconds = std::clamp(static_cast<double>(now - lastTickMs_) / 1000.0, 0.0, 0.1);
    lastTickMs_ = now;
    platform_.TickWindows(seconds);
    return;
  }
  if (id == kMenuDelayTimer) {
    if (now < dueMs_) {
      platform_.SetTimer(kMenuDelayTimer, static_cast<uint32_t>(dueMs_ - now));
      return;
    }
    platform_.KillTimer(kMenuDelayTimer);
    const bool armed = timerArmed_;
    timerArmed_ = false;
    if (!armed || !pointerKnown_ || pendingLevel_ < 0 ||
        static_cast<size_t>(pendingLevel_) >= levels_.size() ||
        levels_[static_cast<size_t>(pendingLevel_)].serial != pendingSerial_) {
      return;
    }
    const Hit hit = LevelAt(lastPointer_);
    if (hit.level == pendingLevel_ && hit.row == pendingItem_) OpenOrClose(pendingLevel_, pendingItem_);
    return;
  }
  if (id == kMenuScrollTimer) {
    platform_.KillTimer(kMenuScrollTimer);
    if (scrollLevel_ >= 0 && static_cast<size_t>(scrollLevel_) < levels_.size() && pointerKnown_) {
      const Hit hit = LevelAt(lastPointer_);
      if (hit.level == scrollLevel_ && hit.arrow == scrollDirection_) {
        if (levels_[static_cast<size_t>(scrollLevel_)].menu->ScrollRows(scrollDirection_, 1)) {
          CloseFrom(scrollLevel_ + 1);
          platform_.SetTimer(kMenuScrollTimer, kScrollRepeatMs);
          return;
        }
      }
    }
    StopScrollRepeat();
  }
}

void TrackedMenuSession::HandleKey(const MenuMessage& m) {
  const bool down = m.message == kMsgKeyDown || m.message == kMsgSysKeyDown;
  if (m.fromTest) {
    if (down) {
      KeyEvent e{m.key, 0, m.modifiers, m.repeat};
      levels_.back().menu->OnKeyDown(e);
    }
    return;
  }
  const bool alt = (m.modifiers & kModAlt) != 0;
  // Alt and F10 end the whole hierarchy; so do Alt+F4 and Alt+Space, whose window closing or
  // window menu cannot run while this session holds the pointer and keyboard.
  const bool endsSession = down && (m.key == vk::kMenu || m.key == vk::kF10 ||
                                    (alt && (m.key == vk::kF4 || m.key == vk::kSpace)));
  // The PopupMenu of a level may be replaced meanwhile: hold it for the call.
  const std::shared_ptr<PopupMenu> menu = endsSession ? levels_.front().menu : levels_.back().menu;
  if (down) {
    if (m.key == vk::kMenu || m.key == vk::kF10) {
      if (!m.repeat) menu->Close();
      return;
    }
    if (alt && m.key == vk::kF4) {
      menu->Close();
      // The keyboard is ours while the menu is up: nobody else sees Alt+F4, so we ask ourselves.
      if (Window* owner = Owner()) platform_.PostCloseRequest(*owner);
      return;
    }
    if (alt && m.key == vk::kSpace) {
      menu->Close();
      if (Window* owner = Owner()) platform_.PostWindowMenu(*owner);
      return;
    }
    KeyEvent e{m.key, 0, m.modifiers, m.repeat};
    menu->OnKeyDown(e);
    return;
  }
  if (m.message == kMsgChar) {
    KeyEvent e{0, static_cast<uint16_t>(m.character), m.modifiers, false};
    menu->OnChar(e);
  }
}

TrackedMenuSession::Hit TrackedMenuSession::LevelAt(Point screen) const {
  Hit hit;
  for (int32_t i = static_cast<int32_t>(levels_.size()) - 1; i >= 0; --i) {
    if (!RectContains(LevelScreenRect(static_cast<size_t>(i)), screen)) continue;
    const Level& level = levels_[static_cast<size_t>(i)];
    hit.level = i;
    hit.local = level.window->ScreenToDips(screen);
    hit.row = level.menu->ItemAt(hit.local);
    hit.arrow = level.menu->ArrowAt(hit.local);
    return hit;
  }
  return hit;
}

Rect TrackedMenuSession::LevelScreenRect(size_t level) const {
  if (level >= levels_.size()) return {};
  const WindowPlacement p = levels_[level].window->GetPlacement();
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.width),
          static_cast<float>(p.height)};
}

int32_t TrackedMenuSession::BarTitleAt(Point screen) const {
  MenuBar* bar = Bar();
  Window* owner = Owner();
  if (!bar || !owner || LevelAt(screen).level >= 0) return -1;
  const WindowPlacement p = owner->GetPlacement();
  const bool overOwner = screen.x >= p.x && screen.y >= p.y && screen.x < p.x + p.width &&
                         screen.y < p.y + p.height;
  if (!overOwner && !owner->IsHidden()) return -1;
  return bar->TitleAt(owner->ScreenToDips(screen));
}

PointerEvent TrackedMenuSession::EventAt(const Hit& hit, KeyMod modifiers, int32_t button) const {
  PointerEvent e;
  e.position = hit.local;
  e.local = hit.local;
  e.button = button;
  e.modifiers = modifiers;
  return e;
}

void TrackedMenuSession::PressLevel(PopupMenu& menu) {
  if (!menu.IsPressed()) menu.SetPressedState(true, menu.Highlighted(), false);
}

void TrackedMenuSession::HandlePointer(const MenuMessage& m) {
  pointerKnown_ = true;
  lastPointer_ = m.screen;
  const int32_t barTitle = BarTitleAt(m.screen);
  if (MenuBar* bar = Bar()) bar->SetHotIndex(barTitle);
  if (m.message == kMsgMouseWheel) {
    HandleWheel(m);
    return;
  }
  if (m.message == kMsgMouseMove) {
    if (barTitle >= 0) {
      StopScrollRepeat();
      if (barTitle != activeBarIndex_) OpenBarMenu(barTitle, false);
      if (pressedBarIndex_ != barTitle) pressedBarIndex_ = -1;
      if (!levels_.empty()) levels_[0].menu->SetHighlight(-1, true);
      return;
    }
    pressedBarIndex_ = -1;
    const Hit hit = LevelAt(m.screen);
    if (hit.level < 0) {
      if (scrollLevel_ >= 0) StopScrollRepeat();
      return;
    }
    SyncHighlights(hit.level);
    const std::shared_ptr<PopupMenu> menu = levels_[static_cast<size_t>(hit.level)].menu;
    // A drag with the button held from one level into another still chooses on release.
    if (buttonHeld_) PressLevel(*menu);
    PointerEvent e = EventAt(hit, m.modifiers, 0);
    menu->OnPointerMove(e);
    UpdateScrollRepeat(hit.level, hit.arrow);
    ScheduleSubmenu(hit.level, hit.row);
    return;
  }
  if (IsPrimaryPress(m.message)) {
    HandlePrimaryDown(m, barTitle);
    return;
  }
  if (m.message == kMsgLButtonUp) {
    HandlePrimaryUp(m, barTitle);
    return;
  }
  if (IsSecondaryPress(m.message)) {
    const Hit hit = LevelAt(m.screen);
    if (barTitle >= 0 || (hit.level >= 0 && (hit.row >= 0 || hit.arrow != 0))) return;
    RecordClick(m);
    running_ = false;
    return;
  }
  // A right release, the middle and side buttons: the owner hears them as its own.
  if (Window* owner = Owner()) platform_.ForwardToOwner(*owner, m);
}

void TrackedMenuSession::HandleWheel(const MenuMessage& m) {
  StopScrollRepeat();
  const Hit hit = LevelAt(m.screen);
  if (hit.level < 0) return;
  SyncHighlights(hit.level);
  const std::shared_ptr<PopupMenu> menu = levels_[static_cast<size_t>(hit.level)].menu;
  if (m.wheelNotches == 0 || menu->Viewport().height <= 0 ||
      menu->ContentHeight() <= menu->Viewport().height + 0.5f) {
    return;
  }
  menu->SetHotArrow(0);
  menu->ScrollRows(m.wheelNotches > 0 ? -1 : 1, std::fabs(m.wheelNotches) * kMenuWheelLines);
  CloseFrom(hit.level + 1);
  const Hit now = LevelAt(m.screen);
  if (now.level != hit.level) return;
  PointerEvent e = EventAt(now, m.modifiers, 0);
  menu->OnPointerMove(e);
  ScheduleSubmenu(now.level, now.row);
}

void TrackedMenuSession::HandlePrimaryDown(const MenuMessage& m, int32_t barTitle) {
  ignoreFirstUp_ = false;
  if (barTitle >= 0) {
    if (barTitle != activeBarIndex_) OpenBarMenu(barTitle, false);
    pressedBarIndex_ = activeBarIndex_;
    buttonHeld_ = true;
    PopupMenu& root = *levels_[0].menu;
    root.SetPressedState(true, root.Highlighted(), false);
    root.SetHighlight(-1, true);
    return;
  }
  const Hit hit = LevelAt(m.screen);
  if (hit.level >= 0 && (hit.row >= 0 || hit.arrow != 0)) {
    buttonHeld_ = true;
    SyncHighlights(hit.level);
    const std::shared_ptr<PopupMenu> menu = levels_[static_cast<size_t>(hit.level)].menu;
    if (hit.arrow != 0) {
      menu->SetHotArrow(hit.arrow);
      menu->ScrollRows(hit.arrow, 1);
      menu->SetPressedState(true, -1, true);
    } else {
      menu->SetHighlight(hit.row, true);
      menu->SetPressedState(true, menu->Highlighted(), false);
    }
    UpdateScrollRepeat(hit.level, hit.arrow);
    // A row with a submenu opens it at once, without lighting its first row.
    if (hit.arrow == 0 && HasSubmenu(hit.level, hit.row)) {
      OpenSubmenu(hit.level, hit.row, false);
    } else {
      CloseFrom(hit.level + 1);
    }
    return;
  }
  if (!buttonHeld_) RecordClick(m);
  running_ = false;
}

void TrackedMenuSession::HandlePrimaryUp(const MenuMessage& m, int32_t barTitle) {
  if (ignoreFirstUp_) {
    // The release of the press that opened the menu.
    ignoreFirstUp_ = false;
    buttonHeld_ = false;
    pressedBarIndex_ = -1;
    return;
  }
  if (barTitle >= 0) {
    if (barTitle != activeBarIndex_) {
      OpenBarMenu(barTitle, false);
      pressedBarIndex_ = -1;
    } else if (barTitle == pressedBarIndex_) {
      // A second click on an open title closes it.
      running_ = false;
    }
    buttonHeld_ = false;
    ClearPressed();
    if (!levels_.empty()) levels_[0].menu->SetHighlight(-1, true);
    return;
  }
  const Hit hit = LevelAt(m.screen);
  if (hit.level >= 0 && (hit.row >= 0 || hit.arrow != 0)) {
    SyncHighlights(hit.level);
    const std::shared_ptr<PopupMenu> menu = levels_[static_cast<size_t>(hit.level)].menu;
    if (buttonHeld_) PressLevel(*menu);
    PointerEvent e = EventAt(hit, m.modifiers, 1);
    menu->OnPointerUp(e);
    buttonHeld_ = false;
  } else {
    buttonHeld_ = false;
    ClearPressed();
    running_ = false;
  }
  if (running_) ClearPressed();
}

void TrackedMenuSession::RecordClick(const MenuMessage& m) {
  replay_ = {m.message, m.screen};
  replayPending_ = true;
}

// --- Submenus -----------------------------------------------------------------------------------

bool TrackedMenuSession::HasSubmenu(int32_t level, int32_t row) const {
  if (level < 0 || static_cast<size_t>(level) >= levels_.size()) return false;
  const std::vector<MenuItem>& items = levels_[static_cast<size_t>(level)].menu->Items();
  if (row < 0 || static_cast<size_t>(row) >= items.size()) return false;
  const MenuItem& item = items[static_cast<size_t>(row)];
  return IsMenuSelectable(item) && !item.children.empty();
}

void TrackedMenuSession::CancelDelay() {
  if (timerArmed_) platform_.KillTimer(kMenuDelayTimer);
  timerArmed_ = false;
}

void TrackedMenuSession::ScheduleSubmenu(int32_t level, int32_t row) {
  const bool deeper = static_cast<size_t>(level) + 1 < levels_.size();
  if (deeper && levels_[static_cast<size_t>(level) + 1].parentRow == row) {
    // Back on the row whose submenu is open: a pending close is cancelled.
    if (timerArmed_ && pendingLevel_ == level) CancelDelay();
    return;
  }
  if (HasSubmenu(level, row) || deeper) {
    const int64_t serial = levels_[static_cast<size_t>(level)].serial;
    if (timerArmed_ && pendingLevel_ == level && pendingItem_ == row && pendingSerial_ == serial) return;
    CancelDelay();
    if (showDelay_ > 0) {
      pendingLevel_ = level;
      pendingItem_ = row;
      pendingSerial_ = serial;
      dueMs_ = platform::MonotonicMilliseconds() + showDelay_;
      timerArmed_ = true;
      platform_.SetTimer(kMenuDelayTimer, showDelay_);
    } else {
      OpenOrClose(level, row);
    }
    return;
  }
  if (timerArmed_ && pendingLevel_ == level) CancelDelay();
}

void TrackedMenuSession::OpenOrClose(int32_t level, int32_t row) {
  if (HasSubmenu(level, row)) {
    OpenSubmenu(level, row, false);
  } else {
    CloseFrom(level + 1);
  }
}

void TrackedMenuSession::OpenSubmenu(int32_t level, int32_t row, bool selectFirst) {
  if (!HasSubmenu(level, row)) return;
  CancelDelay();
  levels_[static_cast<size_t>(level)].menu->SetHighlight(row, false);
  CloseFrom(level + 2);
  const std::vector<MenuItem> children =
      levels_[static_cast<size_t>(level)].menu->Items()[static_cast<size_t>(row)].children;
  const auto next = static_cast<size_t>(level) + 1;
  if (next < levels_.size()) {
    Level& sub = levels_[next];
    if (sub.parentRow == row && sub.menu->IsOpen()) {
      if (selectFirst) sub.menu->SetHighlight(sub.menu->NextSelectable(-1, 1), false);
      return;
    }
    sub.parentLevel = level;
    sub.parentRow = row;
    sub.serial = nextSerial_++;
    sub.menu->SetItems(children);
    sub.menu->SetPressedState(buttonHeld_, -1, false);
    if (selectFirst) sub.menu->SetHighlight(sub.menu->NextSelectable(-1, 1), false);
    sub.menu->Measure(kLevelConstraints);
    PlaceSubmenu(static_cast<int32_t>(next));
    sub.window->ShowNoActivate();
  } else {
    const Level& parent = levels_[static_cast<size_t>(level)];
    const Rect rowRect = parent.menu->ItemRects()[static_cast<size_t>(row)];
    const Rect rowScreen = parent.window->DipRectToScreen(rowRect);
    auto menu = std::make_shared<PopupMenu>(children);
    const Size measured = menu->Measure(kLevelConstraints);
    std::unique_ptr<Window> window = MakeLevelWindow(
        *levels_[0].window, *menu, measured, {rowScreen.x + rowScreen.width, rowScreen.y});
    if (!window) {
      running_ = false;
      return;
    }
    Level sub;
    sub.window = std::move(window);
    sub.menu = menu;
    sub.parentLevel = level;
    sub.parentRow = row;
    sub.serial = nextSerial_++;
    levels_.push_back(std::move(sub));
    BindLevel(static_cast<int32_t>(next));
    levels_[next].window->SetContent(menu);
    levels_[next].window->SetFocus(menu.get());
    if (buttonHeld_) menu->SetPressedState(true, -1, false);
    if (selectFirst) menu->SetHighlight(menu->NextSelectable(-1, 1), false);
    PlaceSubmenu(static_cast<int32_t>(next));
    levels_[next].window->ShowNoActivate();
  }
  if (!platform_.HoldsCapture(*levels_[0].window)) running_ = false;
}

bool TrackedMenuSession::OpenBarMenu(int32_t index, bool selectFirst) {
  MenuBar* bar = Bar();
  if (!bar || !bar->IsValidBarMenu(index) || levels_.empty()) return false;
  CancelDelay();
  StopScrollRepeat();
  CloseFrom(1);
  activeBarIndex_ = index;
  bar->SetOpenIndex(index);
  Level& root = levels_[0];
  root.serial = nextSerial_++;
  root.menu->SetItems(bar->Menus()[static_cast<size_t>(index)].rows);
  root.menu->SetPressedState(buttonHeld_, -1, false);
  if (selectFirst) root.menu->SetHighlight(root.menu->NextSelectable(-1, 1), false);
  root.menu->Measure(kLevelConstraints);
  PlaceRoot(bar->Titles()[static_cast<size_t>(index)].rect);
  running_ = running_ && platform_.HoldsCapture(*root.window);
  return running_;
}

void TrackedMenuSession::CloseFrom(int32_t level) {
  // The first level lives for the whole session; only Finish takes it down.
  level = std::max(level, 1);
  if (timerArmed_ && pendingLevel_ + 1 >= level) CancelDelay();
  if (scrollLevel_ >= level) StopScrollRepeat();
  while (levels_.size() > static_cast<size_t>(level)) {
    levels_.back().window->Hide();
    levels_.pop_back();
  }
}

void TrackedMenuSession::SyncHighlights(int32_t level) {
  for (int32_t i = 1; i <= level && static_cast<size_t>(i) < levels_.size(); ++i) {
    levels_[static_cast<size_t>(i - 1)].menu->SetHighlight(levels_[static_cast<size_t>(i)].parentRow, false);
    if (timerArmed_ && pendingLevel_ == i - 1) CancelDelay();
  }
}

void TrackedMenuSession::UpdateScrollRepeat(int32_t level, int32_t arrow) {
  if (level == scrollLevel_ && arrow == scrollDirection_) return;
  StopScrollRepeat();
  if (level < 0 || arrow == 0) return;
  scrollLevel_ = level;
  scrollDirection_ = arrow;
  levels_[static_cast<size_t>(level)].menu->SetHotArrow(arrow);
  platform_.SetTimer(kMenuScrollTimer, kFirstScrollRepeatMs);
}

void TrackedMenuSession::StopScrollRepeat() {
  platform_.KillTimer(kMenuScrollTimer);
  for (Level& l : levels_) l.menu->SetHotArrow(0);
  scrollLevel_ = -1;
  scrollDirection_ = 0;
}

void TrackedMenuSession::ClearPressed() {
  for (Level& l : levels_) l.menu->SetPressedState(false, -1, false);
}

// --- Placement ----------------------------------------------------------------------------------

Rect TrackedMenuSession::FitToWorkArea(Level& level, Size measured, Point workPoint) {
  const Rect work = platform_.WorkAreaAt(workPoint);
  const float dpi = std::max(level.window->DpiScale(), 0.01f);
  Size size = measured;
  if (work.width > 0 && work.height > 0) {
    size.width = std::min(size.width, work.width / dpi);
    size.height = std::min(size.height, work.height / dpi);
  }
  const WindowPlacement at = level.window->GetPlacement();
  const auto pixelWidth = static_cast<int32_t>(std::ceil(size.width * dpi));
  const auto pixelHeight = static_cast<int32_t>(std::ceil(size.height * dpi));
  level.window->SetPlacement({at.x, at.y, pixelWidth, pixelHeight, false});
  level.window->SetContent(level.menu);
  level.window->SetFocus(level.menu.get());
  // Laid out now: hit tests and the next placement read the rows before the window resizes.
  const float w = static_cast<float>(pixelWidth) / dpi, h = static_cast<float>(pixelHeight) / dpi;
  level.menu->Measure({w, w, h, h});
  level.menu->Arrange({0, 0, w, h});
  return work;
}

Insets TrackedMenuSession::ScreenInsets(const Level& level) const {
  const float dpi = std::max(level.window->DpiScale(), 0.01f);
  const Rect c = level.menu->MenuContentRect();
  const WindowPlacement p = level.window->GetPlacement();
  return {c.x * dpi, c.y * dpi, static_cast<float>(p.width) - (c.x + c.width) * dpi,
          static_cast<float>(p.height) - (c.y + c.height) * dpi};
}

void TrackedMenuSession::MoveLevel(Level& level, float x, float y) {
  const WindowPlacement p = level.window->GetPlacement();
  level.window->SetPlacement({static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                              p.width, p.height, false});
}

void TrackedMenuSession::PlaceRoot(const Rect& anchorInOwner) {
  Window* owner = Owner();
  if (!owner || levels_.empty()) return;
  Level& level = levels_[0];
  const Rect a = owner->DipRectToScreen(anchorInOwner);
  const Rect work = FitToWorkArea(level, level.menu->desiredSize, {a.x, a.y});
  const Insets in = ScreenInsets(level);
  const WindowPlacement p = level.window->GetPlacement();
  const auto w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  float x = a.x - in.left, y = a.y + a.height - in.top;
  if (work.width > 0 && work.height > 0) {
    x = FitSpan(x, a.x + a.width + in.right - w, w, work.x, work.x + work.width);
    y = FitSpan(y, a.y + in.bottom - h, h, work.y, work.y + work.height);
  }
  MoveLevel(level, x, y);
}

void TrackedMenuSession::PlaceSubmenu(int32_t index) {
  Level& level = levels_[static_cast<size_t>(index)];
  const Level& parent = levels_[static_cast<size_t>(level.parentLevel)];
  Rect row = parent.menu->ItemRects()[static_cast<size_t>(level.parentRow)];
  const Rect content = parent.menu->MenuContentRect();
  row.x = content.x;
  row.width = content.width;
  const Rect a = parent.window->DipRectToScreen(row);
  const Rect work = FitToWorkArea(level, level.menu->desiredSize, {a.x + a.width, a.y});
  const Insets in = ScreenInsets(level);
  const WindowPlacement p = level.window->GetPlacement();
  const auto w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  float x = a.x + a.width - in.left, y = a.y - in.top;
  if (work.width > 0 && work.height > 0) {
    x = FitSpan(x, a.x + in.right - w, w, work.x, work.x + work.width);
    if (y + h > work.y + work.height) y = work.y + work.height - h;
    y = std::max(y, work.y);
  }
  MoveLevel(level, x, y);
}

}  // namespace crl::ui
