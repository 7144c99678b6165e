#include "ui/window/x11_backend.h"

#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_renderutil.h>
#include <xcb/xinput.h>
// xkb.h names a member `explicit`, a keyword of C++.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clipboard/clipboard_backend.h"
#include "platform/identity/app_identity.h"
#include "platform/notifications/window_activation.h"
#include "platform/text/text_conversion.h"
#include "ui/core/ui_test_mode.h"
#include "ui/theme/style.h"
#include "ui/window/x11_property.h"
#include "ui/window/x11_window.h"

namespace crl::ui {
namespace {

constexpr uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE;

uint32_t PixelOf(const Color& c) {
  auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

}  // namespace

std::unique_ptr<X11Backend> X11Backend::Connect(const char* display) {
  std::unique_ptr<X11Backend> backend(new X11Backend());
  if (!backend->Init(display)) return nullptr;
  return backend;
}

bool X11Backend::Init(const char* display) {
  int screenNumber = 0;
  const char* name = display ? display : std::getenv("DISPLAY");
  displayName_ = name ? name : "";
  connection_ = xcb_connect(display, &screenNumber);
  if (!connection_ || xcb_connection_has_error(connection_)) return false;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return false;
  root_ = it.data->root;
  rootVisual_ = it.data->root_visual;
  blackPixel_ = it.data->black_pixel;
  xcb_xkb_use_extension_reply_t* xkb =
      xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr);
  const bool xkbUsable = xkb && xkb->supported;
  std::free(xkb);
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_xkb_id);
  if (!xkbUsable || !extension || !extension->present) return false;
  xkbEvent_ = extension->first_event;
  xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkbContext_ || !LoadKeymap()) return false;
  LoadComposeTable();
  InitXInput();
  // Held keys repeat as presses without releases, so a repeat is told apart from a new press.
  const uint32_t flags = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  std::free(xcb_xkb_per_client_flags_reply(
      connection_,
      xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flags, flags, 0, 0, 0),
      nullptr));
  const uint16_t details = XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                           XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY;
  xcb_xkb_select_events(connection_, XCB_XKB_ID_USE_CORE_KBD, details, 0, details, 0xFF, 0xFF,
                        nullptr);
  ReadDpi();
  ReadDoubleClickTime();
  WatchDesktopSettings(screenNumber);
  X11InputMethod::Sinks sinks;
  sinks.event = [this](uint32_t window, const NativeEvent& e) {
    if (auto it = windows_.find(window); it != windows_.end()) it->second->Send(e);
  };
  sinks.key = [this](xcb_key_press_event_t* key) { DeliverKey(key); };
  inputMethod_ = std::make_unique<X11InputMethod>(connection_, screenNumber, std::move(sinks));
  clipboard_ = X11Clipboard::Create(
      connection_, root_, [this](const std::string& name) { return Atom(name.c_str()); },
      [this](void* event) { readAhead_.push_back(event); });
  activation_ = std::make_shared<X11WindowActivation>(this);
  xcb_flush(connection_);
  return true;
}

void X11Backend::InstallSystemServices() {
  if (!UiTestMode()) {
    platform::SetClipboardBackend(clipboard_);
    installedClipboard_ = true;
  }
  platform::SetWindowActivationBackend(activation_);
  installedActivation_ = true;
}

X11Backend::~X11Backend() {
  // What this backend installed goes with it, unless something else replaced it meanwhile.
  if (installedClipboard_ && platform::CurrentClipboardBackend() == clipboard_) {
    platform::SetClipboardBackend(nullptr);
  }
  if (installedActivation_ && platform::CurrentWindowActivationBackend() == activation_) {
    platform::SetWindowActivationBackend(nullptr);
  }
  if (activation_) activation_->Detach();
  // Pastes and copies still running on other threads end before the connection does.
  if (clipboard_) clipboard_->Detach();
  inputMethod_.reset();
  for (void* event : readAhead_) std::free(event);
  if (connection_) {
    for (const auto& [key, cursor] : cursors_) {
      if (cursor != XCB_NONE) xcb_free_cursor(connection_, cursor);
    }
  }
  if (cursorContext_) xcb_cursor_context_free(cursorContext_);
  // The picture formats RENDER reported are kept per connection until told it goes.
  if (connection_) xcb_render_util_disconnect(connection_);
  if (compose_) xkb_compose_state_unref(compose_);
  if (composeTable_) xkb_compose_table_unref(composeTable_);
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkbContext_) xkb_context_unref(xkbContext_);
  if (connection_) xcb_disconnect(connection_);
}

uint32_t X11Backend::Atom(const char* name) {
  {
    std::lock_guard lock(atomsMutex_);
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
  }
  // Asked outside the lock: two threads asking at once get the same answer.
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
  const uint32_t atom = reply ? reply->atom : 0;
  std::free(reply);
  std::lock_guard lock(atomsMutex_);
  atoms_.emplace(name, atom);
  return atom;
}

bool X11Backend::WindowManagerSupports(const char* hint) {
  const uint32_t wanted = Atom(hint);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, root_, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
      nullptr);
  if (!reply) return false;
  bool found = false;
  if (reply->format == 32) {
    const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    found = wanted != 0 && std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  std::free(reply);
  return found;
}

std::array<uint32_t, 5> MoveResizeWords(Point rootPointer, int32_t button) {
  constexpr uint32_t kMove = 8;
  constexpr uint32_t kNormalApplication = 1;
  return {static_cast<uint32_t>(static_cast<int32_t>(std::lround(rootPointer.x))),
          static_cast<uint32_t>(static_cast<int32_t>(std::lround(rootPointer.y))), kMove,
          static_cast<uint32_t>(button), kNormalApplication};
}

int X11Backend::EventFd() const { return xcb_get_file_descriptor(connection_); }

Rect X11Backend::WorkArea() const {
  const std::string area =
      ReadX11Property(connection_, root_, const_cast<X11Backend*>(this)->Atom("_NET_WORKAREA"),
                      XCB_ATOM_CARDINAL);
  if (area.size() >= 16) {
    uint32_t v[4];
    std::memcpy(v, area.data(), sizeof v);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
            static_cast<float>(v[3])};
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  return {0, 0, static_cast<float>(it.data->width_in_pixels),
          static_cast<float>(it.data->height_in_pixels)};
}

bool X11Backend::AppHasForeground() const { return focusWindow_ != 0 || windows_.size() == 1; }

std::unique_ptr<NativeWindow> X11Backend::CreateNativeWindow(const NativeWindowOptions& o,
                                                             NativeEventSink sink) {
  const uint32_t id = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  const uint32_t values[] = {PixelOf(CurrentStyle().background), o.popup ? 1u : 0u, kEventMask};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, static_cast<int16_t>(o.x),
                    static_cast<int16_t>(o.y), static_cast<uint16_t>(std::max(o.pixelWidth, 1)),
                    static_cast<uint16_t>(std::max(o.pixelHeight, 1)), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, rootVisual_, mask, values);
  const uint32_t protocols[] = {Atom("WM_DELETE_WINDOW")};
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM,
                      32, 1, protocols);
  // WM_CLASS: the program's lower-case id as the instance, the identity's window class as the
  // class, by which desktops group the program's windows and find its launcher.
  const AppIdentity& identity = CurrentAppIdentity();
  std::string wmClass = identity.automationId.empty() ? "crl" : identity.automationId;
  wmClass += '\0';
  wmClass += platform::NarrowText(identity.windowClass);
  wmClass += '\0';
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                      8, static_cast<uint32_t>(wmClass.size()), wmClass.data());
  if (o.positioned) {
    // WM_NORMAL_HINTS with a user-given position, so window managers keep it.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2;  // USPosition | USSize
    hints[1] = static_cast<uint32_t>(o.x);
    hints[2] = static_cast<uint32_t>(o.y);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  }
  if (o.ownerWindow != 0) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &o.ownerWindow);
  }
  if (xiOpcode_) SelectPointerEvents(id);
  if (!o.popup) {
    // Other programs may drop files on it (XDND version 5).
    const uint32_t version = 5;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, Atom("XdndAware"), XCB_ATOM_ATOM,
                        32, 1, &version);
  }
  auto window = std::make_unique<X11Window>(this, id, std::move(sink), o);
  window->SetTitle(o.title);
  if (o.popup) MarkPopupKind(*window, o.popupKind);
  windows_[id] = window.get();
  // A new window takes text input until the window says its focus is not on a text editor.
  if (inputMethod_ && !o.popup) inputMethod_->SetTextInput(id, true);
  xcb_flush(connection_);
  return window;
}

X11Window* X11Backend::OurWindow(uint32_t id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

bool X11Backend::HasPendingEvents() {
  if (!readAhead_.empty()) return true;
  if (void* event = ReadEvent(true)) readAhead_.push_back(event);
  return !readAhead_.empty();
}

void* X11Backend::NextEvent() {
  if (readAhead_.empty()) return ReadEvent(false);
  void* event = readAhead_.front();
  readAhead_.pop_front();
  return event;
}

void* X11Backend::ReadEvent(bool queuedOnly) {
  while (void* event = queuedOnly ? xcb_poll_for_queued_event(connection_)
                                  : xcb_poll_for_event(connection_)) {
    // The clipboard's events are taken as soon as they are read, so that its count of changes
    // is whole whenever it looks, and an answer reaches a paste waiting on another thread.
    if (!clipboard_ || !clipboard_->Route(event)) return event;
    std::free(event);
  }
  return nullptr;
}

int X11Backend::DispatchPending(int limit) {
  int n = 0;
  while (n < limit) {
    void* event = NextEvent();
    if (!event) break;
    ++n;
    Deliver(event);
    std::free(event);
  }
  return n;
}

void X11Backend::Deliver(void* raw) {
  auto* generic = static_cast<xcb_generic_event_t*>(raw);
  const uint8_t type = generic->response_type & 0x7F;
  if (inputMethod_ && inputMethod_->Filter(raw)) return;
  if (type == XCB_GE_GENERIC) {
    DeliverXInput(raw);
    return;
  }
  if (type == xkbEvent_) {
    auto* xkb = reinterpret_cast<xcb_xkb_state_notify_event_t*>(raw);
    if (xkb->xkbType != XCB_XKB_STATE_NOTIFY) LoadKeymap();
    return;
  }
  switch (type) {
    case 0:
      ++errorCount_;
      break;
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(raw);
      if (X11Window* w = OurWindow(e->window); w && e->count == 0) {
        NativeEvent ev;
        ev.message = kMsgPaint;
        w->Send(ev);
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(raw);
      if (X11Window* w = OurWindow(e->window)) {
        w->SetPosition(e->x, e->y);
        const Size before = w->ClientPixels();
        if (before.width != e->width || before.height != e->height) {
          w->SetClientSize(e->width, e->height);
          w->SetSize(e->width, e->height);
          NativeEvent ev;
          ev.message = kMsgSize;
          ev.width = e->width;
          ev.height = e->height;
          w->Send(ev);
        }
      }
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(raw);
      if (X11Window* w = OurWindow(e->window);
          w && e->type == Atom("WM_PROTOCOLS") && e->data.data32[0] == Atom("WM_DELETE_WINDOW")) {
        NativeEvent ev;
        ev.message = kMsgClose;
        w->Send(ev);
      } else {
        HandleClientMessage(raw);
      }
      break;
    }
    case XCB_SELECTION_NOTIFY:
      HandleSelectionNotify(raw);
      break;
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(raw);
      if (settingsOwner_ != 0 && e->window == settingsOwner_ && e->atom == Atom("_XSETTINGS_SETTINGS")) {
        ReadDesktopSettings(true);
      }
      break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      auto* e = reinterpret_cast<xcb_focus_in_event_t*>(raw);
      // The focus moved away while a menu held the keyboard: the menu's grab is over.
      if (type == XCB_FOCUS_OUT && e->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) menuGrabHeld_ = false;
      if (X11Window* w = OurWindow(e->event)) {
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
        const bool in = type == XCB_FOCUS_IN;
        if (in) focusWindow_ = e->event;
        else if (focusWindow_ == e->event) focusWindow_ = 0;
        NativeEvent act;
        act.message = kMsgActivate;
        act.active = in;
        w->Send(act);
        NativeEvent f;
        f.message = in ? kMsgSetFocus : kMsgKillFocus;
        w->Send(f);
      }
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      // A press the input method takes comes back through it, as text or as the key.
      if (type == XCB_KEY_PRESS && inputMethod_ &&
          inputMethod_->ForwardKey(reinterpret_cast<xcb_key_press_event_t*>(raw))) {
        break;
      }
      DeliverKey(raw);
      break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(raw);
      // Core events come while a grab holds the pointer; smooth scrolling went past us then.
      scroll_.Forget();
      DeliverButton(OurWindow(e->event), e->event, e->detail, type == XCB_BUTTON_PRESS, e->event_x,
                    e->event_y, {static_cast<float>(e->root_x), static_cast<float>(e->root_y)},
                    e->state, e->time);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(raw);
      DeliverMotion(
          OurWindow(e->event), {static_cast<float>(e->event_x), static_cast<float>(e->event_y)},
          {static_cast<float>(e->root_x), static_cast<float>(e->root_y)}, e->state, e->time);
      break;
    }
    case XCB_LEAVE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_leave_notify_event_t*>(raw);
      if (X11Window* w = OurWindow(e->event); w && e->mode == XCB_NOTIFY_MODE_NORMAL) {
        NativeEvent ev;
        ev.message = kMsgMouseLeave;
        w->Send(ev);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace crl::ui
