#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/xvfb_server.h"

extern char** environ;

// A desktop of the test's own for the capture tests: a private Xvfb with the openbox window
// manager, DISPLAY pointing at it while it lives, and windows drawn by the test or by a child
// process (so that they belong to another program).
namespace rhv::media::capture::testing {

inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

class PrivateDesktop {
 public:
  explicit PrivateDesktop(const char* screen = "1280x800x24") : server_(screen) {
    if (!server_.Started()) return;
    const char* previous = std::getenv("DISPLAY");
    if (previous != nullptr) previous_ = previous;
    ::setenv("DISPLAY", server_.Display().c_str(), 1);
    std::vector<std::string> args = {"openbox", "--sm-disable"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&wm_, "openbox", &actions, nullptr, argv.data(), environ) != 0) wm_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    connection_ = xcb_connect(server_.Display().c_str(), nullptr);
    ready_ = wm_ > 0 && WaitFor([this] { return WindowManagerRunning(); }) && ProbeManaged();
  }
  ~PrivateDesktop() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    if (wm_ > 0) {
      ::kill(wm_, SIGTERM);
      int status = 0;
      ::waitpid(wm_, &status, 0);
    }
    if (previous_) {
      ::setenv("DISPLAY", previous_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  bool Ready() const { return ready_; }
  xcb_connection_t* Connection() const { return connection_; }
  xcb_window_t Root() const {
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }

  // Paints the whole root window one colour.
  void PaintRoot(std::uint32_t rgb) {
    const xcb_window_t root = Root();
    xcb_change_window_attributes(connection_, root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(connection_, 0, root, 0, 0, 0, 0);
    Sync();
  }
  void MovePointer(std::int16_t x, std::int16_t y) {
    xcb_warp_pointer(connection_, XCB_NONE, Root(), 0, 0, 0, 0, x, y);
    Sync();
  }

  template <typename Condition>
  static bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  // A round trip, so that what was sent has reached the server.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // The window manager announces itself before it manages windows; a window of ours that
  // enters its list, and leaves it again, shows that it does.
  bool ProbeManaged() {
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // A map request made while the window manager is still starting may be lost: ask again.
    bool managed = false;
    for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
      xcb_unmap_window(connection_, probe);
      xcb_map_window(connection_, probe);
      xcb_flush(connection_);
      for (int poll = 0; poll < 40 && !managed; ++poll) {
        managed = ClientListHolds(probe);
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    return managed && WaitFor([&] { return !ClientListHolds(probe); });
  }

  bool ClientListHolds(xcb_window_t window) {
    const xcb_atom_t list = InternAtom(connection_, "_NET_CLIENT_LIST_STACKING");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, Root(), list, XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    bool found = false;
    if (reply != nullptr) {
      const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      const int count = xcb_get_property_value_length(reply) / 4;
      for (int i = 0; i < count; ++i) found = found || windows[i] == window;
    }
    std::free(reply);
    return found;
  }

  bool WindowManagerRunning() {
    const xcb_atom_t check = InternAtom(connection_, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, Root(), check, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool running = reply != nullptr && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return running;
  }

  crl::platform::testing::XvfbServer server_;
  std::optional<std::string> previous_;
  pid_t wm_ = -1;
  xcb_connection_t* connection_ = nullptr;
  bool ready_ = false;
};

// A window drawn in one colour by a child process of its own, so that it belongs to another
// program than the test. Signals: SIGUSR1 grows it by 40 x 20 pixels.
class ForeignWindow {
 public:
  ForeignWindow(const std::string& title, std::uint16_t width, std::uint16_t height,
                std::uint32_t rgb, bool setPid = true) {
    pid_ = ::fork();
    if (pid_ == 0) Run(title, width, height, rgb, setPid);
  }
  ~ForeignWindow() { Close(); }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  pid_t Pid() const { return pid_; }
  void Grow() const { ::kill(pid_, SIGUSR1); }
  void Close() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  static inline volatile sig_atomic_t grow_ = 0;

  [[noreturn]] static void Run(const std::string& title, std::uint16_t width,
                               std::uint16_t height, std::uint32_t rgb, bool setPid) {
    ::signal(SIGUSR1, [](int) { grow_ = 1; });
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) ::_exit(1);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {rgb, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, InternAtom(c, "_NET_WM_NAME"),
                        InternAtom(c, "UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
    if (setPid) {
      const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, InternAtom(c, "_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &rgb);
    std::uint16_t w = width;
    std::uint16_t h = height;
    for (;;) {
      if (grow_ != 0) {
        grow_ = 0;
        w = static_cast<std::uint16_t>(w + 40);
        h = static_cast<std::uint16_t>(h + 20);
        const std::uint32_t size[] = {w, h};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
      }
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
      const xcb_rectangle_t all = {0, 0, w, h};
      xcb_poly_fill_rectangle(c, window, gc, 1, &all);
      xcb_flush(c);
      if (xcb_connection_has_error(c) != 0) ::_exit(0);
      ::usleep(10000);
    }
  }

  pid_t pid_ = -1;
};

}  // namespace rhv::media::capture::testing
