// Files dragged over XDND (version 5, text/uri-list): into our windows from other programs, and
// out of them to any aware window under the pointer.

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/uri_list.h"
#include "ui/window/x11_backend.h"
#include "ui/window/x11_property.h"
#include "ui/window/x11_selection_server.h"
#include "ui/window/x11_window.h"

namespace crl::ui {

void X11Backend::DeliverDrag(uint32_t message) {
  auto it = windows_.find(dnd_.target);
  if (it == windows_.end()) return;
  X11Window* w = it->second;
  NativeEvent ev;
  ev.message = message;
  ev.pixels = w->ScreenToClient({static_cast<float>(dnd_.rootX), static_cast<float>(dnd_.rootY)});
  ev.paths = dnd_.paths;
  int32_t effect = 0;
  ev.effect = &effect;
  w->Send(ev);
  if (message == kMsgFileDragOver) SendDndStatus(effect);
  if (message == kMsgFileDrop) FinishDrop(effect);
}

void X11Backend::SendDndStatus(int32_t effect) {
  // Accepts or not; positions are wanted everywhere in the window.
  SendDndMessage(dnd_.source, dnd_.target, "XdndStatus", (effect != 0 ? 1u : 0u) | 2u, 0, 0,
                 effect == 0   ? 0
                 : effect == 2 ? Atom("XdndActionMove")
                 : effect == 3 ? Atom("XdndActionLink")
                               : Atom("XdndActionCopy"));
}

void X11Backend::FinishDrop(int32_t effect) {
  SendDndMessage(dnd_.source, dnd_.target, "XdndFinished", effect != 0 ? 1u : 0u,
                 effect != 0 ? Atom("XdndActionCopy") : 0, 0, 0);
  dnd_ = DndState{};
}

void X11Backend::HandleClientMessage(void* raw) {
  auto* e = static_cast<xcb_client_message_event_t*>(raw);
  if (windows_.find(e->window) == windows_.end()) return;
  if (e->type == Atom("XdndEnter")) {
    dnd_ = DndState{};
    dnd_.source = e->data.data32[0];
    dnd_.target = e->window;
    dnd_.version = e->data.data32[1] >> 24;
    // The file list is asked for at once, so positions can already show what a drop would do.
    xcb_convert_selection(connection_, e->window, Atom("XdndSelection"), Atom("text/uri-list"),
                          Atom("CRL_DND_FILES"), XCB_CURRENT_TIME);
    xcb_flush(connection_);
  } else if (e->type == Atom("XdndPosition")) {
    if (dnd_.source != e->data.data32[0] || dnd_.target != e->window) return;
    dnd_.rootX = static_cast<int32_t>(e->data.data32[2] >> 16);
    dnd_.rootY = static_cast<int32_t>(e->data.data32[2] & 0xFFFF);
    DeliverDrag(kMsgFileDragOver);
  } else if (e->type == Atom("XdndLeave")) {
    if (dnd_.source != e->data.data32[0]) return;
    DeliverDrag(kMsgFileDragLeave);
    dnd_ = DndState{};
  } else if (e->type == Atom("XdndDrop")) {
    if (dnd_.source != e->data.data32[0] || dnd_.target != e->window) return;
    if (dnd_.haveData) DeliverDrag(kMsgFileDrop);
    else dnd_.dropPending = true;
  }
}

void X11Backend::HandleSelectionNotify(void* raw) {
  auto* e = static_cast<xcb_selection_notify_event_t*>(raw);
  if (e->requestor != dnd_.target || e->selection != Atom("XdndSelection")) return;
  dnd_.haveData = true;
  if (e->property != XCB_NONE) {
    const std::string list = ReadX11Property(connection_, e->requestor, e->property, XCB_GET_PROPERTY_TYPE_ANY);
    xcb_delete_property(connection_, e->requestor, e->property);
    dnd_.paths = platform::LocalPathsFromUriList(list);
  }
  if (dnd_.dropPending) DeliverDrag(kMsgFileDrop);
  else if (dnd_.rootX != 0 || dnd_.rootY != 0) DeliverDrag(kMsgFileDragOver);
}

void X11Backend::SendDndMessage(uint32_t to, uint32_t from, const char* type, uint32_t d1,
                                uint32_t d2, uint32_t d3, uint32_t d4) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = to;
  ev.type = Atom(type);
  ev.data.data32[1] = d1;
  ev.data.data32[2] = d2;
  ev.data.data32[3] = d3;
  ev.data.data32[4] = d4;
  ev.data.data32[0] = from;
  xcb_send_event(connection_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  xcb_flush(connection_);
}

std::pair<uint32_t, uint32_t> X11Backend::DndTargetAt(int32_t rootX, int32_t rootY) {
  // Down from the root through the mapped windows under the point until one says it is aware
  // (a window manager's frame does not; the client inside it does).
  uint32_t parent = root_;
  for (int depth = 0; depth < 16; ++depth) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, root_, parent, static_cast<int16_t>(rootX),
                                  static_cast<int16_t>(rootY)),
        nullptr);
    const uint32_t child = r ? r->child : XCB_NONE;
    std::free(r);
    if (child == XCB_NONE) return {0, 0};
    const std::string aware = ReadX11Property(connection_, child, Atom("XdndAware"), XCB_ATOM_ATOM);
    if (aware.size() >= 4) {
      uint32_t version = 0;
      std::memcpy(&version, aware.data(), sizeof version);
      if (version >= 3) return {child, std::min<uint32_t>(version, 5)};
      return {0, 0};
    }
    parent = child;
  }
  return {0, 0};
}

void X11Backend::AnswerSelectionRequest(void* raw, const std::string& uriList) {
  auto* r = static_cast<xcb_selection_request_event_t*>(raw);
  const uint32_t property = AnswerProperty(r);
  uint32_t answered = XCB_NONE;
  if (r->target == Atom("text/uri-list")) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8,
                        static_cast<uint32_t>(uriList.size()), uriList.data());
    answered = property;
  } else if (r->target == Atom("TARGETS")) {
    const uint32_t targets[] = {Atom("TARGETS"), Atom("text/uri-list")};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM,
                        32, 2, targets);
    answered = property;
  }
  NotifyRequestor(connection_, r, answered);
}

bool X11Backend::RunFileDrag(uint32_t source, const std::vector<std::string>& paths) {
  if (paths.empty() || dndSource_ != 0) return false;
  if (!GrabPointer(source)) return false;
  // Escape cancels, so the keyboard comes along (a failure only loses that).
  std::free(xcb_grab_keyboard_reply(connection_,
                                    xcb_grab_keyboard(connection_, 0, source, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
  dndSource_ = source;
  const std::string uriList = platform::UriListFromPaths(paths);
  const uint32_t selection = Atom("XdndSelection");
  const uint32_t copy = Atom("XdndActionCopy");
  xcb_set_selection_owner(connection_, source, selection, XCB_CURRENT_TIME);
  xcb_flush(connection_);

  using Clock = std::chrono::steady_clock;
  auto now = [this] { return dragClock_ ? dragClock_() : Clock::now(); };
  uint32_t target = 0, version = 5;
  bool accepted = false, waitingStatus = false, released = false, dropSent = false;
  bool done = false, result = false;
  bool positionPending = false;
  int32_t x = 0, y = 0;
  uint32_t time = XCB_CURRENT_TIME;
  // A target that stops answering does not hold the program: the status after the release and
  // the finish after the drop are each awaited for a few seconds.
  Clock::time_point deadline = Clock::time_point::max();

  auto sendPosition = [&] {
    SendDndMessage(target, source, "XdndPosition", 0,
                   (static_cast<uint32_t>(x & 0xFFFF) << 16) | static_cast<uint32_t>(y & 0xFFFF),
                   time, copy);
    waitingStatus = true;
    positionPending = false;
  };
  auto moveTo = [&](int32_t rootX, int32_t rootY) {
    x = rootX;
    y = rootY;
    const auto [next, nextVersion] = DndTargetAt(x, y);
    if (next != target) {
      if (target != 0) SendDndMessage(target, source, "XdndLeave", 0, 0, 0, 0);
      target = next;
      version = nextVersion;
      accepted = false;
      waitingStatus = false;
      if (target != 0) {
        SendDndMessage(target, source, "XdndEnter", version << 24, Atom("text/uri-list"), 0, 0);
      }
    }
    if (target == 0) return;
    if (waitingStatus)
      positionPending = true;  // one position at a time (XDND)
    else
      sendPosition();
  };
  auto release = [&] {
    released = true;
    if (target != 0 && waitingStatus) {
      deadline = now() + std::chrono::seconds(3);  // the answer to the last position
      return;
    }
    if (target != 0 && accepted) {
      SendDndMessage(target, source, "XdndDrop", 0, time, 0, 0);
      dropSent = true;
      deadline = now() + std::chrono::seconds(5);
    } else {
      if (target != 0) SendDndMessage(target, source, "XdndLeave", 0, 0, 0, 0);
      done = true;
    }
  };

  // The button may have been let go before the grab: then the drop happens where the pointer is.
  if (xcb_query_pointer_reply_t* p =
          xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr)) {
    moveTo(p->root_x, p->root_y);
    const bool down = (p->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(p);
    if (!down) release();
  } else {
    done = true;
  }

  while (!done) {
    if (xcb_connection_has_error(connection_)) break;
    void* raw = NextEvent();
    if (!raw) {
      int timeout = -1;
      if (deadline != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        if (left.count() <= 0) {
          if (target != 0 && !dropSent) SendDndMessage(target, source, "XdndLeave", 0, 0, 0, 0);
          break;
        }
        timeout = dragClock_ ? 0 : static_cast<int>(left.count()) + 1;
      }
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, timeout);
      continue;
    }
    auto* generic = static_cast<xcb_generic_event_t*>(raw);
    uint8_t type = generic->response_type & 0x7F;
    // The grabbed pointer's events, core or XInput2, as one motion, press or release.
    uint32_t button = 0;
    int32_t rootX = 0, rootY = 0;
    if (type == XCB_MOTION_NOTIFY || type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
      auto* e = static_cast<xcb_button_press_event_t*>(raw);
      button = e->detail;
      rootX = e->root_x;
      rootY = e->root_y;
      time = e->time;
    } else if (type == XCB_GE_GENERIC && xiOpcode_ != 0 &&
               static_cast<xcb_ge_generic_event_t*>(raw)->extension == xiOpcode_) {
      auto* e = static_cast<xcb_input_button_press_event_t*>(raw);
      const uint16_t xiType = static_cast<xcb_ge_generic_event_t*>(raw)->event_type;
      if (xiType == XCB_INPUT_MOTION || xiType == XCB_INPUT_BUTTON_PRESS ||
          xiType == XCB_INPUT_BUTTON_RELEASE) {
        type = xiType == XCB_INPUT_MOTION         ? XCB_MOTION_NOTIFY
               : xiType == XCB_INPUT_BUTTON_PRESS ? XCB_BUTTON_PRESS
                                                  : XCB_BUTTON_RELEASE;
        button = e->detail;
        rootX = e->root_x >> 16;
        rootY = e->root_y >> 16;
        time = e->time;
      }
    }
    if (type == XCB_MOTION_NOTIFY) {
      if (!released) moveTo(rootX, rootY);
    } else if (type == XCB_BUTTON_RELEASE) {
      if (button == 1 && !released) {
        moveTo(rootX, rootY);
        release();
      }
    } else if (type == XCB_KEY_PRESS) {
      auto* e = static_cast<xcb_key_press_event_t*>(raw);
      if (!dropSent && xkb_state_key_get_one_sym(state_, e->detail) == XKB_KEY_Escape) {
        if (target != 0) SendDndMessage(target, source, "XdndLeave", 0, 0, 0, 0);
        done = true;
      }
    } else if (type == XCB_BUTTON_PRESS || type == XCB_KEY_RELEASE) {
      // Taken by the drag.
    } else if (type == XCB_SELECTION_REQUEST &&
               static_cast<xcb_selection_request_event_t*>(raw)->owner == source &&
               static_cast<xcb_selection_request_event_t*>(raw)->selection == selection) {
      AnswerSelectionRequest(raw, uriList);
    } else if (type == XCB_CLIENT_MESSAGE &&
               static_cast<xcb_client_message_event_t*>(raw)->window == source &&
               static_cast<xcb_client_message_event_t*>(raw)->type == Atom("XdndStatus")) {
      auto* e = static_cast<xcb_client_message_event_t*>(raw);
      if (target != 0 && e->data.data32[0] == target && !dropSent) {
        accepted = (e->data.data32[1] & 1) != 0;
        waitingStatus = false;
        if (released) {
          release();
        } else if (positionPending) {
          sendPosition();
        }
      }
    } else if (type == XCB_CLIENT_MESSAGE &&
               static_cast<xcb_client_message_event_t*>(raw)->window == source &&
               static_cast<xcb_client_message_event_t*>(raw)->type == Atom("XdndFinished")) {
      auto* e = static_cast<xcb_client_message_event_t*>(raw);
      if (dropSent && e->data.data32[0] == target) {
        // Before version 5 the finish carries no outcome: the drop was taken.
        result = version < 5 || ((e->data.data32[1] & 1) != 0 && e->data.data32[2] == copy);
        done = true;
      }
    } else {
      // Everything else reaches the windows as usual, ours included when they are the target.
      Deliver(raw);
    }
    std::free(raw);
  }
  xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  UngrabPointer();
  xcb_set_selection_owner(connection_, XCB_NONE, selection, XCB_CURRENT_TIME);
  xcb_flush(connection_);
  dndSource_ = 0;
  return result;
}

}  // namespace crl::ui