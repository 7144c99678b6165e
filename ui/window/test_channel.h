#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace crl::ui {

// The channel through which an outside test client sends the test messages (0x8001 to 0x800B)
// to the windows of the UI thread. It exists only in UI test mode: a Unix stream socket in the
// per-user runtime folder, mode 0600, that accepts only peers of the same user (SO_PEERCRED).
//
// One request is 24 bytes: window id (uint32, 0 = the first window of the thread), message
// (uint32), wParam (uint64), lParam (int64), all little-endian; the answer is the message's
// result (int64). Requests are read on the UI thread inside the message pump.
class TestChannel {
 public:
  // Opens the channel when the UI test mode is on; otherwise does nothing and stays closed.
  static bool Open();
  static void Close();
  static bool IsOpen();
  // "<runtime folder>/crl-ui-test-<pid>.sock", the socket of this process.
  static std::filesystem::path SocketPath();
  // The sockets the pump watches: the listening one and every connected client.
  static std::vector<int> WatchedFds();
  // Serves whatever is waiting: new connections and complete requests. Non-blocking.
  static void Serve();
};

}  // namespace crl::ui
