#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/menus/tracking/menu_session_platform.h"
#include "ui/menus/tracking/popup_menu.h"
#include "ui/render/chrome_painter.h"

namespace crl::ui {

class MenuBar;
class Window;

// One open menu hierarchy, from the moment a context menu or a menu-bar menu opens until a
// command is chosen or the menu is dismissed. It owns one popup window per open level, each
// showing a PopupMenu, routes pointer, wheel and keys to the right level, opens and closes
// submenus after the desktop's delay, repeats the scroll arrows, places every level inside the
// work area of its monitor (flipping to the other side when that has more room), and records a
// click outside the menus so that it reaches the window under it afterwards.
//
// The owner runs the loop: Start, BeginTracking, then Dispatch and AfterMessage for every
// message while Running, then Finish. The window layer's presenter drives it from the message
// pump; tests drive it from a script.
class TrackedMenuSession {
 public:
  struct Level {
    std::unique_ptr<Window> window;
    std::shared_ptr<PopupMenu> menu;
    int32_t parentLevel = -1;
    int32_t parentRow = -1;
    int64_t serial = 0;
  };

  // A context menu or drop-down list at `anchor` (owner window units; an empty one stands for the
  // point at its origin). `buttonHeld`: the menu opened while the primary button was down, so its
  // release is not a choice.
  TrackedMenuSession(Window& owner, MenuSessionPlatform& platform, std::vector<MenuItem> items,
                     bool buttonHeld, Rect anchor);
  // Menu `index` of the owner's menu bar.
  TrackedMenuSession(Window& owner, MenuSessionPlatform& platform, MenuBar& bar, int32_t index,
                     bool byPointer);
  ~TrackedMenuSession();
  TrackedMenuSession(const TrackedMenuSession&) = delete;
  TrackedMenuSession& operator=(const TrackedMenuSession&) = delete;

  // Makes and shows the first level; false when there is nothing to show or no window.
  bool Start();
  // Takes the capture (the session ends at once without it) and starts the frame tick.
  void BeginTracking();
  void Dispatch(const MenuMessage& message);
  // Carries out what the last message asked for (a submenu, closing levels) and ends the session
  // when its owner, its first window, the capture or the menu bar is gone.
  void AfterMessage();
  // Stops the timers, releases the capture, hides and destroys the levels and replays a recorded
  // click. The result stays readable.
  void Finish();
  bool Running() const { return running_; }
  int32_t Result() const { return result_; }
  void Stop() { running_ = false; }

  size_t LevelCount() const { return levels_.size(); }
  PopupMenu& Menu(size_t level) const { return *levels_.at(level).menu; }
  Window& LevelWindow(size_t level) const { return *levels_.at(level).window; }
  const Level& LevelRecord(size_t level) const { return levels_.at(level); }
  // A level's window in screen pixels.
  Rect LevelScreenRect(size_t level) const;
  int32_t ActiveBarIndex() const { return activeBarIndex_; }
  bool ReplayPending() const { return replayPending_; }
  const MenuClick& RecordedClick() const { return replay_; }
  bool DelayPending() const { return timerArmed_; }

 private:
  struct Hit {
    int32_t level = -1;
    Point local;  // the level menu's own coordinates
    int32_t row = -1;
    int32_t arrow = 0;
  };

  Window* Owner() const;
  MenuBar* Bar() const;
  Hit LevelAt(Point screen) const;
  int32_t BarTitleAt(Point screen) const;
  bool HasSubmenu(int32_t level, int32_t row) const;
  void BindLevel(int32_t level);
  // Creates a level's popup window for `menu` at a screen point; owned by `owner`.
  std::unique_ptr<Window> MakeLevelWindow(Window& owner, const PopupMenu& menu, Size size,
                                          Point screen);
  void HandleKey(const MenuMessage& message);
  void HandlePointer(const MenuMessage& message);
  void HandleWheel(const MenuMessage& message);
  void HandlePrimaryDown(const MenuMessage& message, int32_t barTitle);
  void HandlePrimaryUp(const MenuMessage& message, int32_t barTitle);
  void HandleTimer(uint32_t id);
  void RecordClick(const MenuMessage& message);
  PointerEvent EventAt(const Hit& hit, KeyMod modifiers, int32_t button) const;
  void PressLevel(PopupMenu& menu);
  void ScheduleSubmenu(int32_t level, int32_t row);
  void CancelDelay();
  void OpenOrClose(int32_t level, int32_t row);
  void OpenSubmenu(int32_t level, int32_t row, bool selectFirst);
  bool OpenBarMenu(int32_t index, bool selectFirst);
  void CloseFrom(int32_t level);
  void SyncHighlights(int32_t level);
  void UpdateScrollRepeat(int32_t level, int32_t arrow);
  void StopScrollRepeat();
  void ClearPressed();
  // Sizes a level's window to its menu within the work area and lays the menu out.
  Rect FitToWorkArea(Level& level, Size measured, Point workPoint);
  void PlaceRoot(const Rect& anchorInOwner);
  void PlaceSubmenu(int32_t level);
  // The frame insets of a level on the screen: window edge to menu content edge, per side.
  Insets ScreenInsets(const Level& level) const;
  void MoveLevel(Level& level, float x, float y);

  Window* owner_;
  uint64_t ownerSerial_;
  MenuSessionPlatform& platform_;
  std::weak_ptr<Element> bar_;
  Rect anchor_;
  std::vector<MenuItem> items_;
  std::vector<Level> levels_;
  int32_t activeBarIndex_ = -1;
  int32_t pressedBarIndex_ = -1;
  int32_t result_ = 0;
  int32_t pendingCloseFrom_ = -1;
  bool running_ = true;
  bool started_ = false;
  bool finished_ = false;
  bool buttonHeld_ = false;
  bool ignoreFirstUp_ = false;
  bool pointerKnown_ = false;
  uint32_t showDelay_ = 400;
  int64_t nextSerial_ = 1;
  int32_t pendingLevel_ = 0;
  int32_t pendingItem_ = 0;
  int64_t pendingSerial_ = 0;
  int64_t dueMs_ = 0;
  bool timerArmed_ = false;
  int32_t requestLevel_ = 0;
  int32_t requestItem_ = 0;
  bool requestSelectFirst_ = false;
  bool requestPending_ = false;
  MenuClick replay_;
  bool replayPending_ = false;
  Point lastPointer_;
  int32_t scrollLevel_ = -1;
  int32_t scrollDirection_ = 0;
  int64_t lastTickMs_ = 0;
};

// The work-area rule of one axis: the preferred start unless the menu does not fit there and the
// other side offers more room, then moved back inside [workStart, workEnd].
float FitSpan(float preferred, float alternative, float size, float workStart, float workEnd);

}  // namespace crl::ui
