// What tracked menus ask of a real X server: popup windows that say what they are, tooltips the
// pointer passes through, work areas per monitor, and a grab that ends when our own capture
// takes over.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/testing/xvfb_server.h"
#include "ui/window/tests/x11_test_support.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

// The test's own connection: reads what our windows published and writes what a desktop would.
class DesktopProbe {
 public:
  explicit DesktopProbe(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
  }
  ~DesktopProbe() { xcb_disconnect(c_); }

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Atom(const char* name) { return testing::InternAtom(c_, name); }
  std::vector<uint32_t> Cardinals(uint32_t window, const char* property, uint32_t type) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(property), type, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (r) {
      values.resize(static_cast<size_t>(xcb_get_property_value_length(r)) / 4);
      if (!values.empty()) std::memcpy(values.data(), xcb_get_property_value(r), values.size() * 4);
    }
    std::free(r);
    return values;
  }
  bool OverrideRedirect(uint32_t window) {
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool on = r && r->override_redirect;
    std::free(r);
    return on;
  }
  int InputRectangles(uint32_t window) {
    xcb_shape_get_rectangles_reply_t* r = xcb_shape_get_rectangles_reply(
        c_, xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_INPUT), nullptr);
    const int count = r ? static_cast<int>(r->rectangles_len) : -1;
    std::free(r);
    return count;
  }
  void SetCardinals(uint32_t window, const char* property, uint32_t type,
                    const std::vector<uint32_t>& values) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom(property), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    Sync();
  }
  void Delete(const char* property) {
    xcb_delete_property(c_, root_, Atom(property));
    Sync();
  }
  // An unmapped window standing for a dock that reserves a strip of the screen.
  uint32_t Dock(const std::vector<uint32_t>& strut) {
    const uint32_t id = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    SetCardinals(id, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, strut);
    SetCardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {id});
    return id;
  }
  uint32_t Root() const { return root_; }

 private:
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  uint32_t root_ = 0;
  uint32_t width_ = 0, height_ = 0;
};

class X11MenuSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
    backend_ = X11Backend::Connect(server_.Display().c_str());
    ASSERT_TRUE(backend_);
  }
  NativeWindow* Popup(uint8_t kind) {
    NativeWindowOptions options;
    options.popup = true;
    options.popupKind = kind;
    options.x = 100;
    options.y = 100;
    options.pixelWidth = 120;
    options.pixelHeight = 80;
    options.positioned = true;
    windows_.push_back(backend_->CreateNativeWindow(options, [](const NativeEvent&) {}));
    windows_.back()->Show(false, false);
    return windows_.back().get();
  }

  testing::XvfbServer server_;
  std::unique_ptr<X11Backend> backend_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
};

TEST_F(X11MenuSupportTest, PopupsSayWhatTheyAreAndTooltipsLetThePointerThrough) {
  DesktopProbe probe(server_.Display());
  struct Case {
    uint8_t kind;
    const char* type;
    int inputRectangles;  // -1: no input shape asked for
  };
  for (const Case& c : {Case{1, "_NET_WM_WINDOW_TYPE_POPUP_MENU", 1},
                        Case{2, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", 1},
                        Case{3, "_NET_WM_WINDOW_TYPE_TOOLTIP", 0}}) {
    const uint32_t id = Popup(c.kind)->Id();
    EXPECT_TRUE(probe.OverrideRedirect(id)) << c.type;
    EXPECT_EQ(probe.Cardinals(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              (std::vector<uint32_t>{probe.Atom(c.type)}));
    // Without a shape of its own a window's input region is one rectangle: the window.
    EXPECT_EQ(probe.InputRectangles(id), c.inputRectangles) << c.type;
  }
}

TEST_F(X11MenuSupportTest, TheWorkAreaComesFromGtkThenDockStrutsThenTheDesktop) {
  DesktopProbe probe(server_.Display());
  const float w = static_cast<float>(probe.Width()), h = static_cast<float>(probe.Height());
  const Point middle{w / 2, h / 2};
  EXPECT_EQ(backend_->WorkAreaAt(middle), (Rect{0, 0, w, h}));
  probe.SetCardinals(probe.Root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL,
                     {0, 24, probe.Width(), probe.Height() - 24});
  EXPECT_EQ(backend_->WorkAreaAt(middle), (Rect{0, 24, w, h - 24}));
  // A dock along the bottom edge: the monitor less its strut.
  probe.Dock({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, probe.Width() - 1});
  EXPECT_EQ(backend_->WorkAreaAt(middle), (Rect{0, 0, w, h - 40}));
  // The desktop's own per-monitor areas come first.
  probe.SetCardinals(probe.Root(), "_GTK_WORKAREAS_D0", XCB_ATOM_CARDINAL,
                     {10, 20, probe.Width() - 30, probe.Height() - 60});
  EXPECT_EQ(backend_->WorkAreaAt(middle), (Rect{10, 20, w - 30, h - 60}));
  probe.Delete("_GTK_WORKAREAS_D0");
  probe.Delete("_NET_CLIENT_LIST");
  probe.Delete("_NET_WORKAREA");
}

TEST_F(X11MenuSupportTest, TheMenuGrabEndsWhenOurOwnCaptureOrAnUnmapTakesIt) {
  NativeWindow* menu = Popup(1);
  NativeWindow* other = Popup(0);
  ASSERT_TRUE(testing::PumpUntil(*backend_, [&] { return backend_->GrabForMenu(*menu); }));
  EXPECT_TRUE(backend_->MenuGrabHeld());
  other->CapturePointer(true);
  EXPECT_FALSE(backend_->MenuGrabHeld());
  other->CapturePointer(false);
  backend_->UngrabForMenu();
  ASSERT_TRUE(backend_->GrabForMenu(*menu));
  menu->Hide();
  EXPECT_FALSE(backend_->MenuGrabHeld());
  backend_->UngrabForMenu();
  // Our window under a point, for the replay of a click; none over the bare root.
  EXPECT_EQ(backend_->OurWindowAt({150, 130}), other->Id());
  EXPECT_EQ(backend_->OurWindowAt({5, 5}), 0u);
}

}  // namespace
}  // namespace crl::ui
