#include "ui/window/x11_backend.h"

#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_renderutil.h>
#include <xcb/xinput.h>
// xkb.h names a member `explicit`, a keyword of C++.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <poll.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard/uri_list.h"
#include "platform/identity/app_identity.h"
#include "platform/text/text_conversion.h"
#include "ui/icons/cursor_bitmap.h"
#include "ui/render/cursor_kind.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/xsettings.h"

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

// Keys whose code does not depend on the layout, by keysym.
int32_t VirtualKeyOfKeysym(xkb_keysym_t s) {
  if (s >= XKB_KEY_F1 && s <= XKB_KEY_F24) return 0x70 + static_cast<int32_t>(s - XKB_KEY_F1);
  if (s >= XKB_KEY_KP_0 && s <= XKB_KEY_KP_9) return 0x60 + static_cast<int32_t>(s - XKB_KEY_KP_0);
  switch (s) {
    case XKB_KEY_BackSpace: return 0x08;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return 0x09;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return 0x0D;
    case XKB_KEY_Shift_L: return 0xA0;
    case XKB_KEY_Shift_R: return 0xA1;
    case XKB_KEY_Control_L: return 0xA2;
    case XKB_KEY_Control_R: return 0xA3;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R: return 0x12;
    case XKB_KEY_Pause: return 0x13;
    case XKB_KEY_Caps_Lock: return 0x14;
    case XKB_KEY_Escape: return 0x1B;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return 0x20;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return 0x21;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return 0x22;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return 0x23;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return 0x24;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return 0x25;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return 0x26;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return 0x27;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return 0x28;
    case XKB_KEY_Print: return 0x2C;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return 0x2D;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return 0x2E;
    case XKB_KEY_Super_L: return 0x5B;
    case XKB_KEY_Super_R: return 0x5C;
    case XKB_KEY_Menu: return 0x5D;
    case XKB_KEY_KP_Multiply: return 0x6A;
    case XKB_KEY_KP_Add: return 0x6B;
    case XKB_KEY_KP_Subtract: return 0x6D;
    case XKB_KEY_KP_Decimal: return 0x6E;
    case XKB_KEY_KP_Divide: return 0x6F;
    case XKB_KEY_Num_Lock: return 0x90;
    case XKB_KEY_Scroll_Lock: return 0x91;
    case XKB_KEY_ISO_Level3_Shift: return 0xA5;  // AltGr: the right Alt, never Ctrl+Alt
    default: return 0;
  }
}

// Every other key by its position on a US keyboard (evdev key codes).
int32_t VirtualKeyOfPosition(uint32_t keycode) {
  static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint32_t starts[] = {10, 24, 38, 52};
  for (int r = 0; r < 4; ++r) {
    const size_t len = std::strlen(rows[r]);
    if (keycode >= starts[r] && keycode < starts[r] + len) return rows[r][keycode - starts[r]];
  }
  switch (keycode) {
    case 20: return 0xBD;  // -
    case 21: return 0xBB;  // =
    case 34: return 0xDB;  // [
    case 35: return 0xDD;  // ]
    case 47: return 0xBA;  // ;
    case 48: return 0xDE;  // '
    case 49: return 0xC0;  // `
    case 51: return 0xDC;  // backslash
    case 59: return 0xBC;  // ,
    case 60: return 0xBE;  // .
    case 61: return 0xBF;  // /
    case 94: return 0xE2;  // the extra key of ISO keyboards
    default: return 0;
  }
}

std::string ReadProperty(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type) {
  auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1 << 20);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  if (!reply) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return out;
}

}  // namespace

class X11Window : public NativeWindow {
 public:
  X11Window(X11Backend* backend, uint32_t id, NativeEventSink sink, const NativeWindowOptions& o)
      : backend_(backend), id_(id), sink_(std::move(sink)) {
    placement_ = {o.x, o.y, std::max(o.pixelWidth, 1), std::max(o.pixelHeight, 1), false};
    client_ = {static_cast<float>(placement_.width), static_cast<float>(placement_.height)};
  }
  ~X11Window() override {
    if (backend_->inputMethod_) backend_->inputMethod_->Forget(id_);
    backend_->windows_.erase(id_);
    if (backend_->focusWindow_ == id_) backend_->focusWindow_ = 0;
    xcb_destroy_window(backend_->connection_, id_);
    xcb_flush(backend_->connection_);
  }

  NativeSurface Surface() const override {
    NativeSurface s;
    s.kind = NativeSurface::Kind::kX11;
    s.connection = backend_->connection_;
    s.window = id_;
    s.pixelWidth = static_cast<uint32_t>(std::max(client_.width, 1.0f));
    s.pixelHeight = static_cast<uint32_t>(std::max(client_.height, 1.0f));
    return s;
  }
  void Show(bool activate, bool maximized) override {
    if (maximized) SetState("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", true);
    xcb_map_window(backend_->connection_, id_);
    if (activate) Activate();
    visible_ = true;
    xcb_flush(backend_->connection_);
  }
  void Hide() override {
    xcb_unmap_window(backend_->connection_, id_);
    visible_ = false;
    xcb_flush(backend_->connection_);
  }
  bool IsVisible() const override { return visible_; }
  bool IsMinimized() const override { return false; }
  bool IsForeground() const override { return backend_->focusWindow_ == id_; }
  void SetTitle(std::u16string_view title) override {
    const std::string utf8 = platform::NarrowText(title);
    xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_,
                        backend_->Atom("_NET_WM_NAME"), backend_->Atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(utf8.size()), utf8.data());
    xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(utf8.size()), utf8.data());
    xcb_flush(backend_->connection_);
  }
  NativePlacement GetPlacement() const override { return placement_; }
  void SetPlacement(const NativePlacement& p) override {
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
  void SetFullscreen(bool on) override { SetState("_NET_WM_STATE_FULLSCREEN", nullptr, on); }
  void Minimize() override {
    // ICCCM: the window manager iconifies a window that asks with WM_CHANGE_STATE.
    AskWindowManager("WM_CHANGE_STATE", {3, 0, 0, 0});  // IconicState
    xcb_flush(backend_->connection_);
  }
  void SetSystemFrame(bool on) override {
    // The Motif hints every common window manager reads: flags 2 (decorations), then the
    // decorations, 0 for none.
    const uint32_t hints[5] = {2, 0, on ? 1u : 0u, 0, 0};
    const uint32_t atom = backend_->Atom("_MOTIF_WM_HINTS");
    xcb_change_property(backend_->connection_, XCB_PROP_MODE_REPLACE, id_, atom, atom, 32, 5,
                        hints);
    xcb_flush(backend_->connection_);
  }
  Size ClientPixels() const override { return client_; }
  Point ClientToScreen(Point c) const override {
    auto cookie = xcb_translate_coordinates(backend_->connection_, id_, backend_->root_,
                                            static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(backend_->connection_, cookie, nullptr);
    if (!r) return c;
    const Point out{static_cast<float>(r->dst_x), static_cast<float>(r->dst_y)};
    std::free(r);
    return out;
  }
  Point ScreenToClient(Point s) const override {
    auto cookie = xcb_translate_coordinates(backend_->connection_, backend_->root_, id_,
                                            static_cast<int16_t>(s.x), static_cast<int16_t>(s.y));
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(backend_->connection_, cookie, nullptr);
    if (!r) return s;
    const Point out{static_cast<float>(r->dst_x), static_cast<float>(r->dst_y)};
    std::free(r);
    return out;
  }
  Point CursorClientPosition() const override {
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(
        backend_->connection_, xcb_query_pointer(backend_->connection_, id_), nullptr);
    if (!r) return {};
    const Point out{static_cast<float>(r->win_x), static_cast<float>(r->win_y)};
    std::free(r);
    return out;
  }
  void SetCursor(int32_t kind, float scale) override {
    if (kind == cursorKind_ && scale == cursorScale_) return;
    cursorKind_ = kind;
    cursorScale_ = scale;
    const uint32_t cursor = backend_->CursorFor(kind, scale);
    xcb_change_window_attributes(backend_->connection_, id_, XCB_CW_CURSOR, &cursor);
    xcb_flush(backend_->connection_);
  }
  void CapturePointer(bool on) override {
    if (on)
      backend_->GrabPointer(id_);
    else
      backend_->UngrabPointer();
  }
  void RequestClose() override {
    NativeEvent e;
    e.message = kMsgClose;
    Send(e);
  }
  void Activate() override {
    AskWindowManager("_NET_ACTIVE_WINDOW", {1, 0, 0, 0});
    xcb_set_input_focus(backend_->connection_, XCB_INPUT_FOCUS_PARENT, id_, XCB_CURRENT_TIME);
    xcb_flush(backend_->connection_);
  }
  uint32_t Id() const override { return id_; }
  bool DragFilesOut(const std::vector<std::string>& paths) override {
    return backend_->RunFileDrag(id_, paths);
  }
  // Without an input method, text goes through the keymap and compose tables.
  void SetTextInput(bool on) override {
    if (backend_->inputMethod_) backend_->inputMethod_->SetTextInput(id_, on);
  }
  void PlaceInputMethod(Point composition, Point) override {
    if (backend_->inputMethod_) {
      backend_->inputMethod_->Place(id_, static_cast<int32_t>(std::lround(composition.x)),
                                    static_cast<int32_t>(std::lround(composition.y)));
    }
  }
  void SetOpacity(float opacity) override {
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
  bool BeginSystemMove(Point screen, int32_t button) override {
    if (!backend_->WindowManagerSupports("_NET_WM_MOVERESIZE")) return false;
    // The manager takes the pointer for the move, which it cannot while our press holds it.
    backend_->UngrabPointer();
    AskWindowManager("_NET_WM_MOVERESIZE", MoveResizeWords(screen, button));
    xcb_flush(backend_->connection_);
    return true;
  }
  void SetClickThrough(bool on) override {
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
  void RequestAttention() override { SetState("_NET_WM_STATE_DEMANDS_ATTENTION", nullptr, true); }
  void ShowProgress(int32_t state, int32_t thousandths) override {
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

  void Send(const NativeEvent& e) {
    if (sink_) sink_(e);
  }
  void SetClientSize(float w, float h) { client_ = {w, h}; }
  void SetPosition(int32_t x, int32_t y) {
    placement_.x = x;
    placement_.y = y;
  }
  void SetSize(int32_t w, int32_t h) {
    placement_.width = w;
    placement_.height = h;
  }

 private:
  void SetState(const char* a, const char* b, bool on) {
    AskWindowManager("_NET_WM_STATE",
                     {on ? 1u : 0u, backend_->Atom(a), b ? backend_->Atom(b) : 0u, 1u});
    xcb_flush(backend_->connection_);
  }
  // A request about this window to the window manager: a message to the root window.
  void AskWindowManager(const char* type, std::array<uint32_t, 5> data) {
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

  X11Backend* backend_;
  uint32_t id_;
  NativeEventSink sink_;
  NativePlacement placement_;
  Size client_;
  bool visible_ = false;
  int32_t cursorKind_ = 0;
  float cursorScale_ = 0;
};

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
  xcb_flush(connection_);
  return true;
}

namespace {

double ValueOf(const xcb_input_fp3232_t& v) {
  return v.integral + v.frac / 4294967296.0;
}

// The pointer events every window takes through XInput2, which then replace the core ones;
// pinch gestures too where the server has them.
void SelectPointerEvents(xcb_connection_t* c, uint32_t window, bool gestures) {
  uint32_t mask = XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                  XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_ENTER;
  if (gestures) {
    mask |= (1u << XCB_INPUT_GESTURE_PINCH_BEGIN) | (1u << XCB_INPUT_GESTURE_PINCH_UPDATE) |
            (1u << XCB_INPUT_GESTURE_PINCH_END);
  }
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
  xcb_input_xi_select_events(c, window, 1, &masks.head);
}

}  // namespace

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

void X11Backend::WatchDesktopSettings(int screenNumber) {
  const std::string name = "_XSETTINGS_S" + std::to_string(screenNumber);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, Atom(name.c_str())), nullptr);
  settingsOwner_ = owner ? owner->owner : 0;
  std::free(owner);
  if (settingsOwner_ == 0) return;
  // Changes of the settings arrive as property changes of the manager's window.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, settingsOwner_, XCB_CW_EVENT_MASK, &mask);
  ReadDesktopSettings(false);
}

void X11Backend::ReadDesktopSettings(bool announce) {
  const std::string bytes = ReadProperty(connection_, settingsOwner_, Atom("_XSETTINGS_SETTINGS"),
                                         XCB_GET_PROPERTY_TYPE_ANY);
  const auto parsed = ParseXSettings(bytes);
  if (!parsed) return;
  const DesktopSettings d = DesktopSettingsFrom(*parsed);
  if (d.doubleClickMs) doubleClickMs_ = *d.doubleClickMs;
  if (d.animations) SetAnimationsEnabled(*d.animations);
  if (d.dpi && *d.dpi != dpi_) {
    dpi_ = *d.dpi;
    // A change of the desktop's DPI is a DPI change of every window.
    if (announce) {
      for (auto& [id, w] : windows_) {
        NativeEvent ev;
        ev.message = kMsgDpiChanged;
        ev.dpi = dpi_;
        w->Send(ev);
      }
    }
  }
}

X11Backend::~X11Backend() {
  inputMethod_.reset();
  std::free(pending_);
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

uint32_t X11Backend::CursorFor(int32_t kind, float scale) {
  switch (kind) {
    case kCursorArrow:
    case kCursorHand:
    case kCursorText:
    case kCursorResizeHorizontal:
    case kCursorResizeVertical:
    case kCursorResizeDiagonalDown:
    case kCursorResizeDiagonalUp:
    case kCursorCrosshair:
    case kCursorHidden:
      return ThemeCursor(kind);
    default:
      break;
  }
  const int32_t step = CursorSizeStep(scale);
  const auto key = std::make_pair(kind, step);
  auto it = cursors_.find(key);
  if (it == cursors_.end()) {
    const CursorBitmap bitmap = RenderCursorBitmap(kind, static_cast<float>(step) / 4);
    const uint32_t cursor = bitmap.pixels.empty()
                                ? XCB_NONE
                                : PictureCursor(bitmap.width, bitmap.height, bitmap.hotspotX,
                                                bitmap.hotspotY, bitmap.pixels);
    // A failure is kept too: the picture is not tried again at every pointer move.
    it = cursors_.emplace(key, cursor).first;
  }
  return it->second != XCB_NONE ? it->second : ThemeCursor(kCursorArrow);
}

uint32_t X11Backend::ThemeCursor(int32_t kind) {
  const auto key = std::make_pair(kind, 0);
  auto it = cursors_.find(key);
  if (it != cursors_.end()) return it->second;
  uint32_t cursor = XCB_NONE;
  if (kind == kCursorHidden) {
    // No cursor at all: a cursor of one transparent pixel.
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, 1, pixmap, root_, 1, 1);
    cursor = xcb_generate_id(connection_);
    xcb_create_cursor(connection_, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection_, pixmap);
  } else {
    if (!cursorContext_) {
      xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
      for (; screens.rem; xcb_screen_next(&screens)) {
        if (screens.data->root == root_) break;
      }
      if (xcb_cursor_context_new(connection_, screens.data, &cursorContext_) < 0) cursorContext_ = nullptr;
    }
    // The theme's names of the cursors the desktop draws.
    const char* name = "left_ptr";
    switch (kind) {
      case kCursorHand:
        name = "hand2";
        break;
      case kCursorText:
        name = "xterm";
        break;
      case kCursorResizeHorizontal:
        name = "sb_h_double_arrow";
        break;
      case kCursorResizeVertical:
        name = "sb_v_double_arrow";
        break;
      case kCursorResizeDiagonalDown:
        name = "bottom_right_corner";
        break;
      case kCursorResizeDiagonalUp:
        name = "bottom_left_corner";
        break;
      case kCursorCrosshair:
        name = "crosshair";
        break;
      default: break;
    }
    if (cursorContext_) cursor = xcb_cursor_load_cursor(cursorContext_, name);
  }
  cursors_[key] = cursor;
  return cursor;
}

uint32_t X11Backend::PictureCursor(int32_t width, int32_t height, int32_t hotspotX,
                                   int32_t hotspotY, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return XCB_NONE;
  }
  // ARGB cursors came with RENDER 0.5.
  xcb_render_query_version_reply_t* version = xcb_render_query_version_reply(
      connection_, xcb_render_query_version(connection_, 0, 11), nullptr);
  const bool recent = version && (version->major_version > 0 || version->minor_version >= 5);
  std::free(version);
  if (!recent) return XCB_NONE;
  const xcb_render_query_pict_formats_reply_t* formats = xcb_render_util_query_formats(connection_);
  const xcb_render_pictforminfo_t* argb =
      formats ? xcb_render_util_find_standard_format(formats, XCB_PICT_STANDARD_ARGB_32) : nullptr;
  if (!argb) return XCB_NONE;
  // Premultiplied 0xAARRGGBB words are what an ARGB32 picture holds; the server wants them in
  // its own byte order.
  std::vector<uint32_t> words = pixels;
  if (xcb_get_setup(connection_)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST) {
    for (uint32_t& w : words)
      w = __builtin_bswap32(w);
  }
  const size_t bytes = words.size() * sizeof(uint32_t);
  // One PutImage request carries the picture; a cursor that big would be absurd anyway.
  if (bytes + 64 > static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4)
    return XCB_NONE;
  const auto w = static_cast<uint16_t>(width);
  const auto h = static_cast<uint16_t>(height);
  const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  const xcb_render_picture_t picture = xcb_generate_id(connection_);
  const xcb_cursor_t cursor = xcb_generate_id(connection_);
  const xcb_void_cookie_t checks[] = {
      xcb_create_pixmap_checked(connection_, 32, pixmap, root_, w, h),
      xcb_create_gc_checked(connection_, gc, pixmap, 0, nullptr),
      xcb_put_image_checked(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, w, h, 0, 0, 0, 32,
                            static_cast<uint32_t>(bytes),
                            reinterpret_cast<const uint8_t*>(words.data())),
      xcb_render_create_picture_checked(connection_, picture, pixmap, argb->id, 0, nullptr),
      xcb_render_create_cursor_checked(connection_, cursor, picture,
                                       static_cast<uint16_t>(std::clamp(hotspotX, 0, width - 1)),
                                       static_cast<uint16_t>(std::clamp(hotspotY, 0, height - 1))),
  };
  // The cursor keeps its own copy of the picture.
  xcb_render_free_picture(connection_, picture);
  xcb_free_gc(connection_, gc);
  xcb_free_pixmap(connection_, pixmap);
  bool made = true;
  bool cursorMade = true;
  for (size_t i = 0; i < std::size(checks); ++i) {
    if (xcb_generic_error_t* error = xcb_request_check(connection_, checks[i])) {
      std::free(error);
      made = false;
      if (i + 1 == std::size(checks)) cursorMade = false;
    }
  }
  if (made) return cursor;
  // A cursor made from a picture that was not filled shows garbage: the arrow is better.
  if (cursorMade) xcb_free_cursor(connection_, cursor);
  return XCB_NONE;
}

bool X11Backend::LoadKeymap() {
  // The keymap is compiled from the rules names the server publishes (what setxkbmap and the
  // desktop set), with the evdev key codes of Linux servers.
  const std::string names = ReadProperty(connection_, root_, Atom("_XKB_RULES_NAMES"), XCB_ATOM_STRING);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i == names.size() || names[i] == '\0') {
      parts.push_back(names.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.resize(5);
  auto field = [&](size_t i) { return parts[i].empty() ? nullptr : parts[i].c_str(); };
  const xkb_rule_names rules{field(0), field(1), field(2), field(3), field(4)};
  xkb_keymap* map = xkb_keymap_new_from_names(xkbContext_, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!map) return false;
  xkb_state* state = xkb_state_new(map);
  if (!state) {
    xkb_keymap_unref(map);
    return false;
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = map;
  state_ = state;
  return true;
}

void X11Backend::LoadComposeTable() {
  // The locale as the C library would pick it for character types; a C locale gets the UTF-8
  // table of English, and a locale without a table does too.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (locale) {
    composeTable_ =
        xkb_compose_table_new_from_locale(xkbContext_, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (!composeTable_) {
    composeTable_ =
        xkb_compose_table_new_from_locale(xkbContext_, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
}

std::string X11Backend::TextOfKeyPress(uint32_t keycode) {
  char utf8[64];
  if (compose_) {
    xkb_compose_state_feed(compose_, xkb_state_key_get_one_sym(state_, keycode));
    switch (xkb_compose_state_get_status(compose_)) {
      case XKB_COMPOSE_COMPOSING:
        return {};
      case XKB_COMPOSE_COMPOSED: {
        const int len = xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
        xkb_compose_state_reset(compose_);
        return len > 0
                   ? std::string(utf8, std::min<size_t>(static_cast<size_t>(len), sizeof utf8 - 1))
                   : std::string();
      }
      case XKB_COMPOSE_CANCELLED:
        // A sequence with no result types nothing, as other programs on the desktop do.
        xkb_compose_state_reset(compose_);
        return {};
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  const int len = xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
  return len > 0 ? std::string(utf8, std::min<size_t>(static_cast<size_t>(len), sizeof utf8 - 1))
                 : std::string();
}

uint32_t X11Backend::Atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
  const uint32_t atom = reply ? reply->atom : 0;
  std::free(reply);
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

void X11Backend::ReadDpi() {
  // Xft.dpi from the resource database of the root window.
  const std::string resources =
      ReadProperty(connection_, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
  const size_t at = resources.find("Xft.dpi:");
  if (at != std::string::npos) {
    const float value = std::strtof(resources.c_str() + at + 8, nullptr);
    if (value >= 48 && value <= 960) dpi_ = value;
  }
}

void X11Backend::ReadDoubleClickTime() {
  const char* env = std::getenv("CRL_DOUBLE_CLICK_MS");
  if (env && *env) {
    const long v = std::strtol(env, nullptr, 10);
    if (v > 0 && v < 5000) doubleClickMs_ = static_cast<uint32_t>(v);
  }
}

int X11Backend::EventFd() const { return xcb_get_file_descriptor(connection_); }

Rect X11Backend::WorkArea() const {
  const std::string area =
      ReadProperty(connection_, root_, const_cast<X11Backend*>(this)->Atom("_NET_WORKAREA"),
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
  if (xiOpcode_) SelectPointerEvents(connection_, id, xiGestures_);
  if (!o.popup) {
    // Other programs may drop files on it (XDND version 5).
    const uint32_t version = 5;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, Atom("XdndAware"), XCB_ATOM_ATOM,
                        32, 1, &version);
  }
  auto window = std::make_unique<X11Window>(this, id, std::move(sink), o);
  window->SetTitle(o.title);
  windows_[id] = window.get();
  // A new window takes text input until the window says its focus is not on a text editor.
  if (inputMethod_ && !o.popup) inputMethod_->SetTextInput(id, true);
  xcb_flush(connection_);
  return window;
}

static KeyMod ModifiersAfter(uint16_t state, int32_t key, bool down) {
  KeyMod m = 0;
  if (state & XCB_MOD_MASK_CONTROL) m |= kModCtrl;
  if (state & XCB_MOD_MASK_SHIFT) m |= kModShift;
  if (state & XCB_MOD_MASK_1) m |= kModAlt;
  // The event's state is the one before the key: the pressed modifier counts already.
  KeyMod self = 0;
  if (key == 0x11 || key == 0xA2 || key == 0xA3) self = kModCtrl;
  if (key == 0x10 || key == 0xA0 || key == 0xA1) self = kModShift;
  if (key == 0x12) self = kModAlt;
  return down ? (m | self) : (m & ~self);
}

int32_t X11Backend::KeyCodeToVirtualKey(uint32_t keycode) const {
  const xkb_keysym_t* syms = nullptr;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
  const int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode,
                                                 layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
  const xkb_keysym_t base = n > 0 ? syms[0] : XKB_KEY_NoSymbol;
  // Letters and digits follow the layout; every other key keeps its US position.
  if (base >= XKB_KEY_a && base <= XKB_KEY_z) return 'A' + static_cast<int32_t>(base - XKB_KEY_a);
  if (base >= XKB_KEY_A && base <= XKB_KEY_Z) return 'A' + static_cast<int32_t>(base - XKB_KEY_A);
  if (base >= XKB_KEY_0 && base <= XKB_KEY_9) return '0' + static_cast<int32_t>(base - XKB_KEY_0);
  if (const int32_t vk = VirtualKeyOfKeysym(base)) return vk;
  return VirtualKeyOfPosition(keycode);
}

bool X11Backend::HasPendingEvents() {
  if (pending_) return true;
  pending_ = xcb_poll_for_queued_event(connection_);
  return pending_ != nullptr;
}

int X11Backend::DispatchPending(int limit) {
  int n = 0;
  while (n < limit) {
    void* event = pending_;
    pending_ = nullptr;
    if (!event) event = xcb_poll_for_event(connection_);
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
  auto find = [this](uint32_t id) -> X11Window* {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
  };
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
      if (X11Window* w = find(e->window); w && e->count == 0) {
        NativeEvent ev;
        ev.message = kMsgPaint;
        w->Send(ev);
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(raw);
      if (X11Window* w = find(e->window)) {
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
      if (X11Window* w = find(e->window);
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
      if (X11Window* w = find(e->event)) {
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
      DeliverButton(find(e->event), e->event, e->detail, type == XCB_BUTTON_PRESS, e->event_x,
                    e->event_y, {static_cast<float>(e->root_x), static_cast<float>(e->root_y)},
                    e->state, e->time);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(raw);
      DeliverMotion(
          find(e->event), {static_cast<float>(e->event_x), static_cast<float>(e->event_y)},
          {static_cast<float>(e->root_x), static_cast<float>(e->root_y)}, e->state, e->time);
      break;
    }
    case XCB_LEAVE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_leave_notify_event_t*>(raw);
      if (X11Window* w = find(e->event); w && e->mode == XCB_NOTIFY_MODE_NORMAL) {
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

void X11Backend::DeliverKey(void* raw) {
  auto find = [this](uint32_t id) -> X11Window* {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
  };
  const uint8_t type = static_cast<xcb_generic_event_t*>(raw)->response_type & 0x7F;
  auto* e = reinterpret_cast<xcb_key_press_event_t*>(raw);
  X11Window* w = find(e->event);
  const bool down = type == XCB_KEY_PRESS;
  const bool repeat = down && keysDown_.count(e->detail) > 0;
  if (down) keysDown_.insert(e->detail);
  else keysDown_.erase(e->detail);
  if (!w) return;
  // The keyboard state of the event itself (modifier bits and group), so characters come
  // out as the server saw them.
  xkb_state_update_mask(state_, e->state & 0xFF, 0, 0, 0, 0, (e->state >> 13) & 3);
  NativeEvent ev;
  ev.message = down ? kMsgKeyDown : kMsgKeyUp;
  ev.key = KeyCodeToVirtualKey(e->detail);
  ev.modifiers = ModifiersAfter(e->state, ev.key, down);
  ev.altGr = (e->state & XCB_MOD_MASK_5) != 0 || ev.key == 0xA5;
  ev.repeat = repeat;
  ev.timeMs = e->time;
  if ((ev.modifiers & kModAlt) && !(ev.modifiers & kModCtrl)) {
    ev.message = down ? kMsgSysKeyDown : kMsgSysKeyUp;
  }
  w->Send(ev);
  if (down && find(e->event)) {
    const std::string text = TextOfKeyPress(e->detail);
    if (!text.empty()) {
      // One character event per UTF-16 unit.
      for (char16_t unit : platform::WidenText(text)) {
        NativeEvent ch;
        ch.message = kMsgChar;
        ch.character = unit;
        ch.modifiers = ev.modifiers;
        ch.timeMs = e->time;
        w->Send(ch);
      }
    }
  }
}

void X11Backend::DeliverButton(X11Window* w, uint32_t window, uint32_t button, bool down, int32_t x,
                               int32_t y, Point root, uint16_t state, uint32_t time) {
  if (!w) return;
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
  auto find = [this](uint32_t id) -> X11Window* {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
  };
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
          find(e->event), e->event, e->detail, generic->event_type == XCB_INPUT_BUTTON_PRESS,
          e->event_x >> 16, e->event_y >> 16,
          {static_cast<float>(e->root_x) / 65536.0f, static_cast<float>(e->root_y) / 65536.0f},
          static_cast<uint16_t>(e->mods.effective), e->time);
      return;
    }
    case XCB_INPUT_GESTURE_PINCH_BEGIN:
    case XCB_INPUT_GESTURE_PINCH_UPDATE:
    case XCB_INPUT_GESTURE_PINCH_END: {
      auto* e = static_cast<xcb_input_gesture_pinch_begin_event_t*>(raw);
      X11Window* w = find(e->event);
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
      X11Window* w = find(e->event);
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
    const std::string list = ReadProperty(connection_, e->requestor, e->property, XCB_GET_PROPERTY_TYPE_ANY);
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
    const std::string aware = ReadProperty(connection_, child, Atom("XdndAware"), XCB_ATOM_ATOM);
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
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = r->time;
  n.requestor = r->requestor;
  n.selection = r->selection;
  n.target = r->target;
  n.property = XCB_NONE;
  // Old clients name no property; the target's name is used then (ICCCM).
  const uint32_t property = r->property == XCB_NONE ? r->target : r->property;
  if (r->target == Atom("text/uri-list")) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8,
                        static_cast<uint32_t>(uriList.size()), uriList.data());
    n.property = property;
  } else if (r->target == Atom("TARGETS")) {
    const uint32_t targets[] = {Atom("TARGETS"), Atom("text/uri-list")};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM,
                        32, 2, targets);
    n.property = property;
  }
  xcb_send_event(connection_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&n));
  xcb_flush(connection_);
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
    void* raw = pending_;
    pending_ = nullptr;
    if (!raw) raw = xcb_poll_for_event(connection_);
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
