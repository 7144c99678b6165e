// Menus on a real X server with a window manager: what other programs read of the popup windows
// (xprop, xwininfo), placement clear of a dock's strut, a click outside and Alt+F4 sent from
// outside the process (xdotool), and the desktop's animation switch from an XSETTINGS manager.
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "ui/core/element.h"
#include "ui/menus/tracking/menu_presenter.h"
#include "ui/testing/xvfb_server.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/message_pump.h"
#include "ui/window/native_backend.h"
#include "ui/testing/peer_program.h"
#include "ui/window/window.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

using testing::PeerProgram;

bool Installed(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Waits for a condition of the outside world (another program, the server) with the common
// deadline, looking again every few milliseconds.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + platform::test_sync::kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class X11MenuSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "xsettingsd"}) {
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (!server_.Started()) GTEST_SKIP() << "Xvfb could not be started";
    probe_ = xcb_connect(server_.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(probe_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(probe_)).data->root;
    // The desktop's settings: animations off.
    settingsFile_ = home_.path() / "xsettingsd.conf";
    WriteSettings(0);
    settings_ = std::make_unique<PeerProgram>(
        server_.Display(), std::vector<std::string>{"xsettingsd", "-c", settingsFile_.string()});
    ASSERT_TRUE(settings_->Started());
    ASSERT_TRUE(WaitFor([&] { return SelectionOwned("_XSETTINGS_S0"); }));
    SetAnimationsEnabled(true);
    auto backend = X11Backend::Connect(server_.Display().c_str());
    ASSERT_TRUE(backend);
    backend_ = backend.get();
    SetCurrentBackend(std::move(backend));
    InstallMenuPresenters();
  }
  void TearDown() override {
    owner_.reset();
    SetMenuPresenter({});
    SetMenuBarPresenter({});
    if (backend_) SetCurrentBackend(nullptr);
    if (probe_) xcb_disconnect(probe_);
    SetAnimationsEnabled(true);
  }

  void WriteSettings(int animations) {
    std::ofstream(settingsFile_) << "Gtk/EnableAnimations " << animations << "\n";
  }
  uint32_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        probe_, xcb_intern_atom(probe_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
  }
  // Runs the UI thread's loop (our windows' events, posted work) until `done` or the deadline.
  bool Pump(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + platform::test_sync::kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PumpPendingMessages(100);
      pollfd fd{backend_->EventFd(), POLLIN, 0};
      ::poll(&fd, 1, 5);
    }
    return true;
  }
  bool SelectionOwned(const char* selection) {
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(probe_, xcb_get_selection_owner(probe_, Atom(selection)), nullptr);
    const bool owned = r && r->owner != 0;
    std::free(r);
    return owned;
  }
  bool RootHas(const char* property) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        probe_, xcb_get_property(probe_, 0, root_, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    const bool has = r && r->type != XCB_NONE;
    std::free(r);
    return has;
  }
  // Another program's view: what it printed, once it has ended.
  std::string RunTool(std::vector<std::string> args) {
    PeerProgram tool(server_.Display(), std::move(args));
    EXPECT_TRUE(tool.Started());
    EXPECT_TRUE(WaitFor([&] { return tool.Ended(); }));
    return tool.Output();
  }
  // A line of xwininfo's report as a number ("Absolute upper-left Y:  120").
  static int Field(const std::string& report, const std::string& name) {
    const size_t at = report.find(name);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + name.size());
  }

  void OpenOwner() {
    owner_ = std::make_unique<Window>();
    WindowOptions options;
    options.secondary = true;  // closing it must not end the test's message loop
    ASSERT_TRUE(owner_->Create(u"Menus", 700, 600, options));
    owner_->SetContent(std::make_shared<Element>());
    owner_->ShowAndActivate();
    const uint32_t id = owner_->Native()->Id();
    ASSERT_TRUE(Pump([&] {
      return RunTool({"xwininfo", "-id", std::to_string(id)}).find("IsViewable") != std::string::npos;
    }));
    // The manager starts after the window is mapped and takes it over as it starts (a window
    // mapped while it starts up may be missed).
    openbox_ = std::make_unique<PeerProgram>(
        server_.Display(), std::vector<std::string>{"openbox", "--sm-disable"}, std::string(),
        std::vector<std::string>{"HOME=" + home_.path().string(),
                                 "XDG_CONFIG_HOME=" + home_.path().string(),
                                 "XDG_CACHE_HOME=" + home_.path().string()});
    ASSERT_TRUE(openbox_->Started());
    ASSERT_TRUE(WaitFor([&] { return RootHas("_NET_SUPPORTING_WM_CHECK"); }));
    ASSERT_TRUE(Pump([&] { return Framed(id); }));
  }
  bool Framed(uint32_t window) {
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(probe_, xcb_query_tree(probe_, window), nullptr);
    const bool framed = r && r->parent != root_;
    std::free(r);
    return framed;
  }
  // The menu's own window while its session runs.
  Window* MenuWindow() {
    for (Window* w : ThreadWindows()) {
      if (w != owner_.get()) return w;
    }
    return nullptr;
  }
  // Opens a context menu at an owner point; `inside` runs once the menu is up and holds its grab.
  // Answers the chosen id.
  int32_t RunMenu(Point at, std::function<void(Window&)> inside) {
    int32_t chosen = 0;  // nothing chosen: the callback is not called
    bool dismissed = false;
    bool ran = false;
    std::function<void()> poll;
    poll = [&] {
      Window* menu = MenuWindow();
      if (!ran && menu && backend_->MenuGrabHeld() &&
          RunTool({"xwininfo", "-id", std::to_string(menu->Native()->Id())}).find("IsViewable") !=
              std::string::npos) {
        ran = true;
        inside(*menu);
        return;
      }
      if (!ran) StartTimer(std::chrono::milliseconds(10), poll);
    };
    StartTimer(std::chrono::milliseconds(10), poll);
    owner_->ShowContextMenu(
        at, {MenuItem(7, u"Seven"), MenuItem(8, u"Eight"), MenuItem(9, u"Nine")},
        [&](int32_t id) { chosen = id; }, false, {}, [&] { dismissed = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dismissed);
    return chosen;
  }

  testing::XvfbServer server_;
  platform::testing::TempFolder home_{"crl-menu-desktop"};
  std::filesystem::path settingsFile_;
  std::unique_ptr<PeerProgram> settings_;
  std::unique_ptr<PeerProgram> openbox_;
  xcb_connection_t* probe_ = nullptr;
  uint32_t root_ = 0;
  X11Backend* backend_ = nullptr;
  std::unique_ptr<Window> owner_;
};

TEST_F(X11MenuSessionTest, APopupSaysWhatItIsAndAClickOutsideEndsTheMenu) {
  OpenOwner();
  std::string properties, info;
  const int32_t chosen = RunMenu({60, 80}, [&](Window& menu) {
    const std::string id = std::to_string(menu.Native()->Id());
    properties = RunTool({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"});
    info = RunTool({"xwininfo", "-id", id});
    // Far from the menu and from the owner: the desktop's root.
    RunTool({"xdotool", "mousemove", "1250", "780", "click", "1"});
  });
  EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_POPUP_MENU"), std::string::npos) << properties;
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(ThreadWindows().size(), 1u);
}

TEST_F(X11MenuSessionTest, AltF4UnderTheGrabEndsTheMenuAndAsksTheOwnerToClose) {
  OpenOwner();
  int closeRequests = 0;
  owner_->onClose = [&] {
    ++closeRequests;
    return false;  // the test keeps its window
  };
  // Alt alone ends a menu, so Alt+F4 reaches a menu only when Alt was already down as it opened.
  RunTool({"xdotool", "keydown", "alt"});
  const int32_t chosen = RunMenu({60, 80}, [&](Window&) { RunTool({"xdotool", "key", "F4"}); });
  RunTool({"xdotool", "keyup", "alt"});
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(Pump([&] { return closeRequests == 1; }));
}

TEST_F(X11MenuSessionTest, AMenuOpenedAboveADocksStrutIsPlacedClearOfIt) {
  OpenOwner();
  // A dock along the bottom 300 pixels, managed by the window manager.
  const uint32_t dock = xcb_generate_id(probe_);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(probe_)).data;
  const int height = screen->height_in_pixels;
  xcb_create_window(probe_, XCB_COPY_FROM_PARENT, dock, root_, 0, height - 300, screen->width_in_pixels,
                    300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const uint32_t dockType = Atom("_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(probe_, XCB_PROP_MODE_REPLACE, dock, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                      32, 1, &dockType);
  const uint32_t strut[12] = {0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u};
  xcb_change_property(probe_, XCB_PROP_MODE_REPLACE, dock, Atom("_NET_WM_STRUT_PARTIAL"),
                      XCB_ATOM_CARDINAL, 32, 12, strut);
  xcb_map_window(probe_, dock);
  xcb_flush(probe_);
  ASSERT_TRUE(Pump([&] {
    return backend_->WorkAreaAt({10, 10}).height <= static_cast<float>(height - 300);
  }));
  const std::string ownerInfo = RunTool({"xwininfo", "-id", std::to_string(owner_->Native()->Id())});
  const int ownerTop = Field(ownerInfo, "Absolute upper-left Y:");
  // A point of the owner inside the dock's strip when the owner reaches into it, else near the
  // strip's edge: the menu must end above the strip either way.
  const float pointY = static_cast<float>(std::min(height - 150, ownerTop + 590) - ownerTop);
  int menuTop = -1, menuHeight = -1;
  RunMenu({60, pointY}, [&](Window& menu) {
    const std::string info = RunTool({"xwininfo", "-id", std::to_string(menu.Native()->Id())});
    menuTop = Field(info, "Absolute upper-left Y:");
    menuHeight = Field(info, "Height:");
    RunTool({"xdotool", "key", "Escape"});
  });
  ASSERT_GE(menuTop, 0);
  EXPECT_LE(menuTop + menuHeight, height - 300) << "menu at " << menuTop << ", " << menuHeight << " high";
  xcb_destroy_window(probe_, dock);
  xcb_flush(probe_);
}

TEST_F(X11MenuSessionTest, TheDesktopsAnimationSwitchIsFollowedWhileRunning) {
  // The manager said "off" before the backend connected.
  EXPECT_FALSE(AnimationsEnabled());
  WriteSettings(1);
  ::kill(settings_->Pid(), SIGHUP);  // xsettingsd reads its file again
  EXPECT_TRUE(Pump([] { return AnimationsEnabled(); }));
}

}  // namespace
}  // namespace crl::ui
