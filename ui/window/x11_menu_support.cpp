// What tracked menus need of the X server: the grab of the pointer and keyboard, the work area
// of a monitor, our window under a point for the replay of a click, popup window types.

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/window/x11_backend.h"
#include "ui/window/x11_property.h"
#include "ui/window/x11_window.h"

namespace crl::ui {
namespace {

// Another client may hold the pointer or keyboard for a moment (a key binding of the window
// manager); the grab is tried again for about 100 ms.
constexpr int kGrabAttempts = 10;
constexpr auto kGrabRetry = std::chrono::milliseconds(10);

std::vector<uint32_t> CardinalsOf(const std::string& bytes) {
  std::vector<uint32_t> values(bytes.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

float OverlapArea(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

float DistanceSquared(const Rect& r, Point p) {
  const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.width)});
  const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.height)});
  return dx * dx + dy * dy;
}

}  // namespace

bool X11Backend::GrabForMenu(NativeWindow& window) {
  const uint32_t id = window.Id();
  bool pointer = false, keyboard = false;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    if (!pointer) pointer = GrabPointer(id);
    if (!keyboard) {
      xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
          connection_,
          xcb_grab_keyboard(connection_, 0, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                            XCB_GRAB_MODE_ASYNC),
          nullptr);
      keyboard = r && r->status == XCB_GRAB_STATUS_SUCCESS;
      std::free(r);
    }
    if (pointer && keyboard) break;
    std::this_thread::sleep_for(kGrabRetry);
  }
  if (!pointer || !keyboard) {
    // Half a grab is worse than none: the menu runs on the process's own capture.
    if (pointer) UngrabPointer();
    if (keyboard) xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    return false;
  }
  menuGrabWindow_ = id;
  menuGrabHeld_ = true;
  return true;
}

void X11Backend::UngrabForMenu() {
  if (menuGrabWindow_ == 0) return;
  menuGrabWindow_ = 0;
  menuGrabHeld_ = false;
  xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  UngrabPointer();
}

std::vector<Rect> X11Backend::MonitorRects() const {
  std::vector<Rect> monitors;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
  if (randr && randr->present) {
    if (xcb_randr_get_monitors_reply_t* r = xcb_randr_get_monitors_reply(
            connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr)) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        monitors.push_back({static_cast<float>(it.data->x), static_cast<float>(it.data->y),
                            static_cast<float>(it.data->width), static_cast<float>(it.data->height)});
      }
      std::free(r);
    }
  }
  if (monitors.empty()) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    monitors.push_back({0, 0, static_cast<float>(it.data->width_in_pixels),
                        static_cast<float>(it.data->height_in_pixels)});
  }
  return monitors;
}

Rect X11Backend::WorkAreaAt(Point screen) const {
  auto* self = const_cast<X11Backend*>(this);
  const std::vector<Rect> monitors = MonitorRects();
  Rect monitor = monitors.front();
  for (const Rect& m : monitors) {
    if (DistanceSquared(m, screen) < DistanceSquared(monitor, screen)) monitor = m;
  }
  const std::vector<uint32_t> desktop =
      CardinalsOf(ReadX11Property(connection_, root_, self->Atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL));
  const std::string gtkName = "_GTK_WORKAREAS_D" + std::to_string(desktop.empty() ? 0 : desktop[0]);
  // GTK desktops publish one work area per monitor.
  const std::vector<uint32_t> gtk =
      CardinalsOf(ReadX11Property(connection_, root_, self->Atom(gtkName.c_str()), XCB_ATOM_CARDINAL));
  Rect best;
  float bestOverlap = 0;
  for (size_t i = 0; i + 3 < gtk.size(); i += 4) {
    const Rect area{static_cast<float>(gtk[i]), static_cast<float>(gtk[i + 1]),
                    static_cast<float>(gtk[i + 2]), static_cast<float>(gtk[i + 3])};
    if (const float overlap = OverlapArea(area, monitor); overlap > bestOverlap) {
      best = area;
      bestOverlap = overlap;
    }
  }
  if (bestOverlap > 0) return best;
  // Else the monitor less the struts of the docks that the window manager lists.
  const std::string listed =
      ReadX11Property(connection_, root_, self->Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  if (!listed.empty()) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    const auto rootWidth = static_cast<float>(it.data->width_in_pixels);
    const auto rootHeight = static_cast<float>(it.data->height_in_pixels);
    float left = monitor.x, top = monitor.y;
    float right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;
    for (const uint32_t client : CardinalsOf(listed)) {
      std::vector<uint32_t> s = CardinalsOf(
          ReadX11Property(connection_, client, self->Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL));
      if (s.size() < 12) {
        const std::vector<uint32_t> plain =
            CardinalsOf(ReadX11Property(connection_, client, self->Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL));
        if (plain.size() < 4) continue;
        // A plain strut spans its whole edge.
        s = {plain[0], plain[1], plain[2], plain[3], 0, static_cast<uint32_t>(rootHeight), 0,
             static_cast<uint32_t>(rootHeight), 0, static_cast<uint32_t>(rootWidth), 0,
             static_cast<uint32_t>(rootWidth)};
      }
      const auto f = [&](size_t i) { return static_cast<float>(s[i]); };
      if (s[0] > 0 && OverlapArea({0, f(4), f(0), f(5) - f(4) + 1}, monitor) > 0) left = std::max(left, f(0));
      if (s[1] > 0 && OverlapArea({rootWidth - f(1), f(6), f(1), f(7) - f(6) + 1}, monitor) > 0) {
        right = std::min(right, rootWidth - f(1));
      }
      if (s[2] > 0 && OverlapArea({f(8), 0, f(9) - f(8) + 1, f(2)}, monitor) > 0) top = std::max(top, f(2));
      if (s[3] > 0 && OverlapArea({f(10), rootHeight - f(3), f(11) - f(10) + 1, f(3)}, monitor) > 0) {
        bottom = std::min(bottom, rootHeight - f(3));
      }
    }
    if (right > left && bottom > top) return {left, top, right - left, bottom - top};
    return monitor;
  }
  // Else the desktop's one work area, within the monitor.
  const std::vector<uint32_t> area =
      CardinalsOf(ReadX11Property(connection_, root_, self->Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL));
  if (area.size() >= 4) {
    const float x0 = std::max(monitor.x, static_cast<float>(area[0]));
    const float y0 = std::max(monitor.y, static_cast<float>(area[1]));
    const float x1 = std::min(monitor.x + monitor.width, static_cast<float>(area[0] + area[2]));
    const float y1 = std::min(monitor.y + monitor.height, static_cast<float>(area[1] + area[3]));
    if (x1 > x0 && y1 > y0) return {x0, y0, x1 - x0, y1 - y0};
  }
  return monitor;
}

uint32_t X11Backend::OurWindowAt(Point screen) {
  // Down from the root through the mapped windows that contain the point: a window manager's
  // frame first, then the client inside it.
  uint32_t current = root_;
  for (int depth = 0; depth < 32; ++depth) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, root_, current, static_cast<int16_t>(screen.x),
                                  static_cast<int16_t>(screen.y)),
        nullptr);
    const uint32_t child = r ? r->child : XCB_NONE;
    std::free(r);
    if (child == XCB_NONE) return 0;
    if (OurWindow(child)) return child;
    current = child;
  }
  return 0;
}

bool X11Backend::PointerButtonDown(int32_t button) {
  xcb_query_pointer_reply_t* r =
      xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  if (!r) return false;
  const uint16_t mask = r->mask;
  std::free(r);
  // X numbers the middle button 2 and the right one 3.
  switch (button) {
    case 1:
      return (mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
    case 2:
      return (mask & XCB_KEY_BUT_MASK_BUTTON_3) != 0;
    case 3:
      return (mask & XCB_KEY_BUT_MASK_BUTTON_2) != 0;
    default:
      return false;
  }
}

void X11Backend::MarkPopupKind(X11Window& window, uint8_t kind) {
  const char* type = nullptr;
  switch (kind) {
    case 1:
      type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
      break;
    case 2:
      type = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
      break;
    case 3:
      type = "_NET_WM_WINDOW_TYPE_TOOLTIP";
      break;
    default:
      return;
  }
  const uint32_t atom = Atom(type);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window.Id(), Atom("_NET_WM_WINDOW_TYPE"),
                      XCB_ATOM_ATOM, 32, 1, &atom);
  // A tooltip never takes the pointer: it passes to what lies below.
  if (kind == 3) window.SetClickThrough(true);
  xcb_flush(connection_);
}

}  // namespace crl::ui
