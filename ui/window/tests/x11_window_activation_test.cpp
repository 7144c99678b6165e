#include "ui/window/x11_window_activation.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard_backend.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "ui/testing/xvfb_server.h"
#include "ui/testing/peer_program.h"
#include "ui/window/tests/x11_test_support.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

using testing::PeerProgram;

// The test's own view of the display: the root window's properties, the focus, the stacking
// order, the pointer through XTest, and the requests clients send to the window manager.
class DisplayProbe {
 public:
  explicit DisplayProbe(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // Requests to the manager are sent to the root for substructure listeners.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  ~DisplayProbe() { xcb_disconnect(c_); }

  uint32_t Root() const { return root_; }
  uint32_t Atom(const char* name) { return testing::InternAtom(c_, name); }
  uint32_t ActiveWindow() {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    uint32_t window = 0;
    if (r && xcb_get_property_value_length(r) >= 4)
      std::memcpy(&window, xcb_get_property_value(r), 4);
    std::free(r);
    return window;
  }
  uint32_t Focus() {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const uint32_t window = r ? r->focus : 0;
    std::free(r);
    return window;
  }
  // Whether a window manager put the window into a frame of its own.
  bool Framed(uint32_t window) {
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
    const bool framed = r && r->parent != root_;
    std::free(r);
    return framed;
  }
  // The top-level window highest in the stacking order.
  uint32_t Topmost() {
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    uint32_t top = 0;
    if (r && xcb_query_tree_children_length(r) > 0)
      top = xcb_query_tree_children(r)[xcb_query_tree_children_length(r) - 1];
    std::free(r);
    return top;
  }
  // Returns once the server has handled everything asked so far.
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  // Clicks 20 pixels into a window, wherever the manager put it.
  void ClickInside(uint32_t window) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 20, 20), nullptr);
    if (r) Click(r->dst_x, r->dst_y);
    std::free(r);
  }
  void Click(int16_t x, int16_t y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, x, y, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  // The words of the last _NET_ACTIVE_WINDOW request seen, and the window it names.
  std::optional<std::pair<uint32_t, std::array<uint32_t, 5>>> LastActivationRequest() {
    const uint32_t type = Atom("_NET_ACTIVE_WINDOW");
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->type == type) {
        std::array<uint32_t, 5> words{};
        std::copy_n(m->data.data32, 5, words.begin());
        last_ = {m->window, words};
      }
      std::free(e);
    }
    return last_;
  }

 private:
  xcb_connection_t* c_;
  uint32_t root_ = 0;
  std::optional<std::pair<uint32_t, std::array<uint32_t, 5>>> last_;
};

class X11WindowActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
    previousClipboard_ = platform::CurrentClipboardBackend();
  }
  void TearDown() override {
    windows_.clear();
    backend_.reset();
    platform::SetClipboardBackend(previousClipboard_);
  }

  void Connect() {
    backend_ = X11Backend::Connect(server_.Display().c_str());
    ASSERT_TRUE(backend_);
  }
  NativeWindow* Open(int32_t x, int32_t y) {
    NativeWindowOptions options;
    options.x = x;
    options.y = y;
    options.pixelWidth = 200;
    options.pixelHeight = 150;
    options.positioned = true;
    windows_.push_back(backend_->CreateNativeWindow(options, [](const NativeEvent&) {}));
    windows_.back()->Show(true, false);
    return windows_.back().get();
  }
  bool PumpUntil(const std::function<bool()>& done) { return testing::PumpUntil(*backend_, done); }

  testing::XvfbServer server_;
  std::unique_ptr<X11Backend> backend_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
  std::shared_ptr<platform::ClipboardBackend> previousClipboard_;
};

TEST_F(X11WindowActivationTest,
       AWindowManagerIsAskedAtTheUsersLastInputTimeAndRestoresIconicWindows) {
  Connect();
  DisplayProbe probe(server_.Display());
  NativeWindow* first = Open(50, 50);
  NativeWindow* second = Open(400, 50);
  // The manager starts after the windows are mapped and takes them over as it starts (windows
  // mapped while it starts up may be missed).
  platform::testing::TempFolder home("crl-openbox");
  PeerProgram openbox(server_.Display(), {"openbox"}, {},
                      {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.path().string(),
                       "XDG_CACHE_HOME=" + home.path().string()});
  ASSERT_TRUE(openbox.Started());
  ASSERT_TRUE(PumpUntil([&] {
    return probe.Framed(first->Id()) && probe.Framed(second->Id()) &&
           backend_->WindowManagerSupports("_NET_ACTIVE_WINDOW");
  }));
  backend_->InstallSystemServices();
  const auto activation = platform::CurrentWindowActivationBackend();
  ASSERT_EQ(activation, backend_->WindowActivation());

  // The user clicks into the second window, which the manager activates; the notifier then
  // asks for the first. A manager still starting may not yet take clicks for the focus: click
  // again now and then until it does, then let the last click's events arrive before reading
  // its time.
  int turns = 0;
  ASSERT_TRUE(PumpUntil([&] {
    if (!second->IsForeground() && turns++ % 100 == 0) probe.ClickInside(second->Id());
    return second->IsForeground() && probe.ActiveWindow() == second->Id() &&
           backend_->LastUserTime() != 0;
  }));
  probe.Sync();
  backend_->WindowManagerSupports("_NET_ACTIVE_WINDOW");  // a round trip: the events are in
  backend_->DispatchPending(1000);
  const uint32_t clickTime = backend_->LastUserTime();
  EXPECT_TRUE(activation->IsWindow(first->Id()));
  EXPECT_FALSE(activation->IsMinimised(first->Id()));
  activation->BringToFront(first->Id());
  EXPECT_TRUE(
      PumpUntil([&] { return first->IsForeground() && probe.ActiveWindow() == first->Id(); }));
  const auto request = probe.LastActivationRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->first, first->Id());
  EXPECT_EQ(request->second, (std::array<uint32_t, 5>{1, clickTime, second->Id(), 0, 0}));

  // Iconified by the manager, the window is restored and brought back.
  first->Minimize();
  EXPECT_TRUE(PumpUntil([&] { return activation->IsMinimised(first->Id()); }));
  activation->Restore(first->Id());
  EXPECT_TRUE(PumpUntil([&] { return !activation->IsMinimised(first->Id()); }));
  activation->BringToFront(first->Id());
  EXPECT_TRUE(
      PumpUntil([&] { return first->IsForeground() && probe.ActiveWindow() == first->Id(); }));

  // Other ids name no window of ours; once the backend goes, none does, and the in-process
  // clipboard is back.
  EXPECT_FALSE(activation->IsWindow(0));
  EXPECT_FALSE(activation->IsWindow(probe.Root()));
  EXPECT_FALSE(activation->IsWindow((platform::NativeWindowHandle{1} << 40) | first->Id()));
  const uint32_t id = first->Id();
  windows_.clear();
  backend_.reset();
  EXPECT_FALSE(platform::CurrentWindowActivationBackend()->IsWindow(id));
  EXPECT_NE(
      std::dynamic_pointer_cast<platform::InProcessClipboard>(platform::CurrentClipboardBackend()),
      nullptr);
}

TEST_F(X11WindowActivationTest, WithoutAWindowManagerTheWindowIsRaisedAndFocusedDirectly) {
  Connect();
  ASSERT_FALSE(backend_->WindowManagerSupports("_NET_ACTIVE_WINDOW"));
  DisplayProbe probe(server_.Display());
  const auto& activation = backend_->WindowActivation();
  NativeWindow* first = Open(50, 50);
  NativeWindow* second = Open(100, 80);
  ASSERT_TRUE(PumpUntil([&] { return second->IsForeground(); }));
  EXPECT_EQ(probe.Topmost(), second->Id());
  activation->BringToFront(first->Id());
  EXPECT_TRUE(PumpUntil([&] { return first->IsForeground(); }));
  EXPECT_EQ(probe.Focus(), first->Id());
  EXPECT_EQ(probe.Topmost(), first->Id());
  EXPECT_FALSE(activation->IsMinimised(first->Id()));
  EXPECT_EQ(backend_->ErrorCount(), 0u);
}

}  // namespace
}  // namespace crl::ui
