#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/testing/test_sync.h"
#include "ui/window/x11_backend.h"

namespace crl::ui::testing {

// The atom of a name on a connection of the test's own.
inline uint32_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const uint32_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}

// Delivers the backend's events as the UI thread's loop would, until `done` or the deadline.
inline bool PumpUntil(X11Backend& backend, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + platform::test_sync::kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    backend.DispatchPending(64);
    pollfd fd{backend.EventFd(), POLLIN, 0};
    ::poll(&fd, 1, 5);
  }
  return true;
}

}  // namespace crl::ui::testing
