// The pointer over XInput2 (smooth scrolling, pinch gestures, grabs), with the core events as
// the fallback, delivered to the windows as presses, moves, wheel notches and gestures.

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ui/window/x11_backend.h"
#include "ui/window/x11_keyboard.h"
#include "ui/window/x11_window.h"

namespace crl::ui {
namespace {

double ValueOf(const xcb_input_fp3232_t& v) {
  return v.integral + v.frac / 4294967296.0;
}

}  // namespace

void X11Backend::SelectPointerEvents(uint32_t window) {
  uint32_t mask = XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                  XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_ENTER;
  if (xiGestures_) {
    mask |= (1u << XCB_INPUT_GESTURE_PINCH_BEGIN) | (1u << XCB_INPUT_GESTURE_PINCH_UPDATE) |
            (1u << XCB_INPUT_GESTURE_PINCH_END);
  }
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
  xcb_input_xi_select_events(connection_, window, 1, &masks.head);
}

void X11Backend::InitXInput() {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_input_id);
  if (!extension || !extension->present) return;
  xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
      connection_, xcb_input_xi_query_version(connection_, 2, 4), nullptr);
  const bool usable = version && (version->major_version > 2 ||
                                  (version->major_version == 2 && version->minor_version >= 1));
  xiGestures_ = usable && (version->major_version > 2 || version->minor_version >= 4);
  std::free(version);
  if (!usable) return;
  xiOpcode_ = extension->major_opcode;
  if (xcb_input_xi_get_client_pointer_reply_t* pointer = xcb_input_xi_get_client_pointer_reply(
          connection_, xcb_input_xi_get_client_pointer(connection_, XCB_NONE), nullptr)) {
    if (pointer->set) xiPointer_ = pointer->deviceid;
    std::free(pointer);
  }
  ReadScrollDevices();
  // New devices and a pointer whose device changed (a touchpad after a mouse) bring new axes.
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } masks{{XCB_INPUT_DEVICE_ALL, 1},
          XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED};
  xcb_input_xi_select_events(connection_, root_, 1, &masks.head);
}

bool X11Backend::GrabPointer(uint32_t window) {
  // Another capture of ours takes the pointer from a tracked menu.
  if (menuGrabWindow_ != 0) menuGrabHeld_ = false;
  bool grabbed = false;
  if (xiOpcode_) {
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                          XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE;
    xcb_input_xi_grab_device_reply_t* r = xcb_input_xi_grab_device_reply(
        connection_,
        xcb_input_xi_grab_device(connection_, window, XCB_CURRENT_TIME, XCB_NONE, xiPointer_,
                                 XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                 XCB_INPUT_GRAB_OWNER_NO_OWNER, 1, &mask),
        nullptr);
    grabbed = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
  } else {
    xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    grabbed = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
  }
  xcb_flush(connection_);
  return grabbed;
}

void X11Backend::UngrabPointer() {
  if (menuGrabWindow_ != 0) menuGrabHeld_ = false;
  if (xiOpcode_)
    xcb_input_xi_ungrab_device(connection_, XCB_CURRENT_TIME, xiPointer_);
  else
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

void X11Backend::ReadScrollDevices() {
  scroll_.Clear();
  xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
      connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL), nullptr);
  if (!reply) return;
  for (auto device = xcb_input_xi_query_device_infos_iterator(reply); device.rem;
       xcb_input_xi_device_info_next(&device)) {
    for (auto c = xcb_input_xi_device_info_classes_iterator(device.data); c.rem;
         xcb_input_device_class_next(&c)) {
      if (c.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
      const auto* s = reinterpret_cast<const xcb_input_scroll_class_t*>(c.data);
      scroll_.AddAxis(device.data->deviceid, s->number,
                      s->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL
                          ? ScrollValuators::Direction::kHorizontal
                          : ScrollValuators::Direction::kVertical,
                      ValueOf(s->increment));
    }
  }
  std::free(reply);
}

void X11Backend::DeliverButton(X11Window* w, uint32_t window, uint32_t button, bool down, int32_t x,
                               int32_t y, Point root, uint16_t state, uint32_t time) {
  if (!w) return;
  if (down) lastUserTime_ = time;
  NativeEvent ev;
  ev.pixels = {static_cast<float>(x), static_cast<float>(y)};
  ev.hasScreen = true;
  ev.screen = root;
  ev.modifiers = ModifiersAfter(state, 0, true);
  ev.timeMs = time;
  if (button >= 4 && button <= 7) {
    if (!down) return;
    ev.message = button <= 5 ? kMsgMouseWheel : kMsgMouseHWheel;
    ev.wheelNotches = (button == 4 || button == 7) ? 1.0f : -1.0f;
    w->Send(ev);
    return;
  }
  // X numbers the middle button 2 and the right button 3.
  if (button == 1) {
    ev.message = down ? kMsgLButtonDown : kMsgLButtonUp;
    if (down) {
      const bool near = std::abs(x - lastClickX_) <= 4 && std::abs(y - lastClickY_) <= 4;
      if (!lastWasDouble_ && lastClickWindow_ == window && near &&
          time - lastClickTime_ <= doubleClickMs_) {
        ev.message = kMsgLButtonDblClk;
        lastWasDouble_ = true;
      } else {
        lastWasDouble_ = false;
      }
      lastClickTime_ = time;
      lastClickX_ = x;
      lastClickY_ = y;
      lastClickWindow_ = window;
    }
  } else if (button == 2) {
    ev.message = down ? kMsgMButtonDown : kMsgMButtonUp;
  } else if (button == 3) {
    ev.message = down ? kMsgRButtonDown : kMsgRButtonUp;
  } else {
    return;
  }
  w->Send(ev);
}

void X11Backend::DeliverMotion(X11Window* w, Point pixels, Point root, uint16_t state,
                               uint32_t time) {
  if (!w) return;
  NativeEvent ev;
  ev.message = kMsgMouseMove;
  ev.pixels = pixels;
  ev.hasScreen = true;
  ev.screen = root;
  ev.modifiers = ModifiersAfter(state, 0, true);
  ev.timeMs = time;
  w->Send(ev);
}

void X11Backend::DeliverXInput(void* raw) {
  auto* generic = static_cast<xcb_ge_generic_event_t*>(raw);
  if (xiOpcode_ == 0 || generic->extension != xiOpcode_) return;
  switch (generic->event_type) {
    case XCB_INPUT_HIERARCHY:
    case XCB_INPUT_DEVICE_CHANGED:
      ReadScrollDevices();
      return;
    case XCB_INPUT_ENTER:
      // The pointer scrolled elsewhere meanwhile: the next values start afresh.
      scroll_.Forget();
      return;
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE: {
      auto* e = static_cast<xcb_input_button_press_event_t*>(raw);
      // Wheel buttons the server made from smooth scrolling: the scrolling itself is counted.
      if (e->detail >= 4 && e->detail <= 7 &&
          (e->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED) != 0) {
        return;
      }
      DeliverButton(
          OurWindow(e->event), e->event, e->detail, generic->event_type == XCB_INPUT_BUTTON_PRESS,
          e->event_x >> 16, e->event_y >> 16,
          {static_cast<float>(e->root_x) / 65536.0f, static_cast<float>(e->root_y) / 65536.0f},
          static_cast<uint16_t>(e->mods.effective), e->time);
      return;
    }
    case XCB_INPUT_GESTURE_PINCH_BEGIN:
    case XCB_INPUT_GESTURE_PINCH_UPDATE:
    case XCB_INPUT_GESTURE_PINCH_END: {
      auto* e = static_cast<xcb_input_gesture_pinch_begin_event_t*>(raw);
      X11Window* w = OurWindow(e->event);
      if (!w) return;
      // The gesture's absolute scale; the window turns it into steps between events. A
      // cancelled or ended gesture ends with scale 0.
      NativeEvent ev;
      ev.message = kMsgGesture;
      ev.pixels = {static_cast<float>(e->event_x) / 65536.0f,
                   static_cast<float>(e->event_y) / 65536.0f};
      ev.modifiers = ModifiersAfter(static_cast<uint16_t>(e->mods.effective), 0, true);
      ev.timeMs = e->time;
      ev.pinchBegin = generic->event_type == XCB_INPUT_GESTURE_PINCH_BEGIN;
      ev.pinchScale = generic->event_type == XCB_INPUT_GESTURE_PINCH_END
                          ? 0.0f
                          : static_cast<float>(e->scale) / 65536.0f;
      w->Send(ev);
      return;
    }
    case XCB_INPUT_MOTION: {
      auto* e = static_cast<xcb_input_motion_event_t*>(raw);
      X11Window* w = OurWindow(e->event);
      if (!w) return;
      const xcb_input_fp3232_t* fixed = xcb_input_button_press_axisvalues(e);
      std::vector<double> values(
          static_cast<size_t>(std::max(xcb_input_button_press_axisvalues_length(e), 0)));
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = ValueOf(fixed[i]);
      const ScrollValuators::Motion motion = scroll_.FeedMotion(
          e->sourceid,
          {xcb_input_button_press_valuator_mask(e),
           static_cast<size_t>(std::max(xcb_input_button_press_valuator_mask_length(e), 0))},
          values);
      const bool moved = motion.moved;
      const double vertical = motion.vertical, horizontal = motion.horizontal;
      const Point pixels{static_cast<float>(e->event_x) / 65536.0f,
                         static_cast<float>(e->event_y) / 65536.0f};
      const auto state = static_cast<uint16_t>(e->mods.effective);
      const Point root{static_cast<float>(e->root_x) / 65536.0f,
                       static_cast<float>(e->root_y) / 65536.0f};
      if (moved) DeliverMotion(w, pixels, root, state, e->time);
      for (const auto& [message, notches] :
           {std::pair{kMsgMouseWheel, vertical}, std::pair{kMsgMouseHWheel, horizontal}}) {
        if (notches == 0) continue;
        NativeEvent ev;
        ev.message = message;
        ev.pixels = pixels;
        ev.modifiers = ModifiersAfter(state, 0, true);
        ev.timeMs = e->time;
        ev.wheelNotches = static_cast<float>(notches);
        // A part of a notch comes from a touchpad or a free-spinning wheel.
        ev.precise = std::fabs(notches - std::round(notches)) > 1e-6;
        w->Send(ev);
      }
      return;
    }
    default:
      return;
  }
}
}  // namespace crl::ui
