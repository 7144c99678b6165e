#include "ui/window/x11_window.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text/text_conversion.h"
#include "ui/window/x11_input_method.h"
#include "ui/window/x11_property.h"

namespace crl::ui {

X11Window::~X11Window() {
  if (backend_->menuGrabWindow_ == id_) backend_->menuGrabHeld_ = false;
  if (backend_->inputMethod_) backend_->inputMethod_->Forget(id_);
  backend_->windows_.erase(id_);
  if (backend_->focusWindow_ == id_) backend_->focusWindow_ = 0;
  xcb_destroy_window(backend_->connection_, id_);
  xcb_flush(backend_->connection_);
}

NativeSurface X11Window::Surface() const {
  NativeSurface s;
  s.kind = NativeSurface::Kind::kX11;
  s.connection = backend_->connection_;
  s.window = id_;
  s.pixelWidth = static_cast<uint32_t>(std::max(client_.width, 1.0f));
  s.pixelHeight = static_cast<uint32_t>(std::max(client_.height, 1.0f));
  return s;
}

void X11Window::Show(bool activate, bool maximized) {
  if (maximized) SetState("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", true);
  xcb_map_window(backend_->connection_, id_);
  if (activate) Activate();
  visible_ = true;
  xcb_flush(backend_->connection_);
}

void X11Window::Hide() {
  // A tracked menu's grab ends with its window.
  if (backend_->menuGrabWindow_ == id_) backend_->menuGrabHeld_ = false;
  xcb_unmap_window(backend_->connection_, id_);
  visible_ = false;
  xcb_flush(backend_->connection_);
}

void X11Window::SetTitle(std::u16string_view title) {
  const std::string utf8 = platform::NarrowText(title);
  xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_,
                      backend_->Atom("_NET_WM_NAME"), backend_->Atom("UTF8_STRING"), 8,
                      static_cast<uint32_t>(utf8.size()), utf8.data());
  xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<uint32_t>(utf8.size()), utf8.data());
  xcb_flush(backend_->connection_);
}

void X11Window::SetPlacement(const NativePlacement& p) {
  const uint32_t values[] = {static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y),
                             static_cast<uint32_t>(std::max(p.width, 1)),
                             static_cast<uint32_t>(std::max(p.height, 1))};
  xcb_configure_window(backend_->connection_, id_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  placement_ = p;
  xcb_flush(backend_->connection_);
}

void X11Window::Minimize() {
  // ICCCM: the window manager iconifies a window that asks with WM_CHANGE_STATE.
  AskWindowManager("WM_CHANGE_STATE", {3, 0, 0, 0});  // IconicState
  xcb_flush(backend_->connection_);
}

void X11Window::SetSystemFrame(bool on) {
  // The Motif hints every common window manager reads: flags 2 (decorations), then the
  // decorations, 0 for none.
  const uint32_t hints[5] = {2, 0, on ? 1u : 0u, 0, 0};
  const uint32_t atom = backend_->Atom("_MOTIF_WM_HINTS");
  xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_, atom, atom, 32, 5,
                      hints);
  xcb_flush(backend_->connection_);
}

Point X11Window::ClientToScreen(Point c) const { return Translate(id_, backend_->root_, c); }

Point X11Window::ScreenToClient(Point s) const { return Translate(backend_->root_, id_, s); }

Point X11Window::Translate(uint32_t from, uint32_t to, Point p) const {
  auto cookie = xcb_translate_coordinates(backend_->connection_, from, to,
                                          static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
  xcb_translate_coordinates_reply_t* r =
      xcb_translate_coordinates_reply(backend_->connection_, cookie, nullptr);
  if (!r) return p;
  const Point out{static_cast<float>(r->dst_x), static_cast<float>(r->dst_y)};
  std::free(r);
  return out;
}

Point X11Window::CursorClientPosition() const {
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(
      backend_->connection_, xcb_query_pointer(backend_->connection_, id_), nullptr);
  if (!r) return {};
  const Point out{static_cast<float>(r->win_x), static_cast<float>(r->win_y)};
  std::free(r);
  return out;
}

void X11Window::SetCursor(int32_t kind, float scale) {
  if (kind == cursorKind_ && scale == cursorScale_) return;
  cursorKind_ = kind;
  cursorScale_ = scale;
  const uint32_t cursor = backend_->CursorFor(kind, scale);
  xcb_change_window_attributes(backend_->connection_, id_, XCB_CW_CURSOR, &cursor);
  xcb_flush(backend_->connection_);
}

void X11Window::CapturePointer(bool on) {
  if (on)
    backend_->GrabPointer(id_);
  else
    backend_->UngrabPointer();
}

void X11Window::RequestClose() {
  NativeEvent e;
  e.message = kMsgClose;
  Send(e);
}

void X11Window::Activate() {
  if (backend_->WindowManagerSupports("_NET_ACTIVE_WINDOW")) {
    // EWMH: the source is an application (1), the time is that of the user's last input to us,
    // by which the manager tells a wanted activation from one that would steal the focus, and
    // the third word is our window that has the focus now. Taking the focus ourselves would go
    // around that judgement.
    constexpr uint32_t kApplication = 1;
    AskWindowManager("_NET_ACTIVE_WINDOW",
                     {kApplication, backend_->LastUserTime(), backend_->focusWindow_, 0, 0});
  } else {
    // Nobody else arranges the windows: raise it and give it the focus.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(backend_->connection_, id_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(backend_->connection_, XCB_INPUT_FOCUS_PARENT, id_, XCB_CURRENT_TIME);
  }
  xcb_flush(backend_->connection_);
}

bool X11Window::IsMinimized() const {
  // ICCCM: the window manager keeps the state in WM_STATE, whose first word is 3 while the
  // window is iconic. Without a manager nothing iconifies it.
  const uint32_t wmState = backend_->Atom("WM_STATE");
  const std::string state = ReadX11Property(backend_->connection_, id_, wmState, wmState);
  uint32_t value = 0;
  if (state.size() >= sizeof value) std::memcpy(&value, state.data(), sizeof value);
  return value == 3;
}

bool X11Window::DragFilesOut(const std::vector<std::string>& paths) {
  return backend_->RunFileDrag(id_, paths);
}

void X11Window::SetTextInput(bool on) {
  if (backend_->inputMethod_) backend_->inputMethod_->SetTextInput(id_, on);
}

void X11Window::PlaceInputMethod(Point composition, Point) {
  if (backend_->inputMethod_) {
    backend_->inputMethod_->Place(id_, static_cast<int32_t>(std::lround(composition.x)),
                                  static_cast<int32_t>(std::lround(composition.y)));
  }
}

void X11Window::SetOpacity(float opacity) {
  // The compositor's window opacity hint; without a compositor the window stays opaque.
  const uint32_t atom = backend_->Atom("_NET_WM_WINDOW_OPACITY");
  if (!(opacity < 1)) {
    xcb_delete_property(backend_->connection_, id_, atom);
  } else {
    const auto value = static_cast<uint32_t>(std::lround(std::max(opacity, 0.0f) * 4294967295.0));
    xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_, atom,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
  }
  xcb_flush(backend_->connection_);
}

bool X11Window::BeginSystemMove(Point screen, int32_t button) {
  if (!backend_->WindowManagerSupports("_NET_WM_MOVERESIZE")) return false;
  // The manager takes the pointer for the move, which it cannot while our press holds it.
  backend_->UngrabPointer();
  AskWindowManager("_NET_WM_MOVERESIZE", MoveResizeWords(screen, button));
  xcb_flush(backend_->connection_);
  return true;
}

bool X11Window::BeginKeyboardMoveResize(bool resize) {
  if (!backend_->WindowManagerSupports("_NET_WM_MOVERESIZE")) return false;
  // EWMH directions 9 (size by keyboard) and 10 (move by keyboard); no button is held.
  const Point pointer = ClientToScreen(CursorClientPosition());
  std::array<uint32_t, 5> words = MoveResizeWords(pointer, 0);
  words[2] = resize ? 9u : 10u;
  backend_->UngrabPointer();
  AskWindowManager("_NET_WM_MOVERESIZE", words);
  xcb_flush(backend_->connection_);
  return true;
}

void X11Window::SetMaximized(bool on) {
  placement_.maximized = on;
  SetState("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", on);
}

void X11Window::SetClickThrough(bool on) {
  const xcb_query_extension_reply_t* shape =
      xcb_get_extension_data(backend_->connection_, &xcb_shape_id);
  if (!shape || !shape->present) return;
  // An empty input shape lets the pointer through; no mask gives the whole window back.
  if (on) {
    xcb_shape_rectangles(backend_->connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, id_, 0, 0, 0, nullptr);
  } else {
    xcb_shape_mask(backend_->connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id_, 0, 0,
                   XCB_NONE);
  }
  xcb_flush(backend_->connection_);
}

void X11Window::ShowProgress(int32_t state, int32_t thousandths) {
  // The task bar hints of the XApp desktops: a percentage, or a pulse when the end is unknown.
  // Error and paused show their value like a normal progress.
  const uint32_t progress = backend_->Atom("_NET_WM_XAPP_PROGRESS");
  const uint32_t pulse = backend_->Atom("_NET_WM_XAPP_PROGRESS_PULSE");
  xcb_connection_t* c = backend_->connection_;
  if (state >= 1 && state <= 3) {
    const uint32_t percent = static_cast<uint32_t>(std::clamp(thousandths, 0, 1000) / 10);
    xcb_delete_property(c, id_, pulse);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, progress, XCB_ATOM_CARDINAL, 32, 1,
                        &percent);
  } else if (state == 4) {
    const uint32_t on = 1;
    xcb_delete_property(c, id_, progress);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, pulse, XCB_ATOM_CARDINAL, 32, 1, &on);
  } else {
    xcb_delete_property(c, id_, progress);
    xcb_delete_property(c, id_, pulse);
  }
  xcb_flush(c);
}

void X11Window::SetState(const char* a, const char* b, bool on) {
  AskWindowManager("_NET_WM_STATE",
                   {on ? 1u : 0u, backend_->Atom(a), b ? backend_->Atom(b) : 0u, 1u});
  xcb_flush(backend_->connection_);
}

void X11Window::AskWindowManager(const char* type, std::array<uint32_t, 5> data) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = id_;
  ev.type = backend_->Atom(type);
  for (size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
  xcb_send_event(backend_->connection_, 0, backend_->root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

}  // namespace crl::ui
