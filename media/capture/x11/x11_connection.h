#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rhv::media::capture {

// Replies and errors of XCB are malloc'd; these free them.
struct XcbFree {
  void operator()(void* pointer) const;
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;
// Takes the error of a checked request, so that none waits in the event queue.
struct XcbErrorSink {
  xcb_generic_error_t* error = nullptr;
  XcbErrorSink() = default;
  XcbErrorSink(const XcbErrorSink&) = delete;
  XcbErrorSink& operator=(const XcbErrorSink&) = delete;
  ~XcbErrorSink();
};

// One connection to the display named by DISPLAY, owned by the thread that uses it.
class X11Connection {
 public:
  // Connected() is false when no display could be reached.
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  xcb_connection_t* Get() const { return connection_; }
  xcb_screen_t* Screen() const { return screen_; }
  xcb_window_t Root() const { return screen_ != nullptr ? screen_->root : xcb_window_t{XCB_NONE}; }

  xcb_atom_t Atom(const char* name);
  // A window property as raw bytes of `type` (any type for XCB_ATOM_ANY); none when missing.
  std::optional<std::vector<std::uint8_t>> Property(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type);
  std::optional<std::vector<std::uint32_t>> Cardinals(xcb_window_t window, const char* name,
                                                      xcb_atom_t type);
  // _NET_WM_NAME as UTF-8, else WM_NAME; empty when neither is set.
  std::string WindowTitle(xcb_window_t window);
  // Whether the window still exists.
  bool WindowExists(xcb_window_t window);

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace rhv::media::capture
