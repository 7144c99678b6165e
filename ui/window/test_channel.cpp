#include "ui/window/test_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/runtime/runtime_folder.h"
#include "ui/core/ui_test_mode.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace {

struct Client {
  int fd = -1;
  std::vector<uint8_t> buffer;
};

struct ChannelState {
  int listenFd = -1;
  std::filesystem::path path;
  std::vector<Client> clients;
};

thread_local ChannelState tChannel;

template <typename T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int64_t Dispatch(uint32_t windowId, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message < 0x8001 || message > 0x800B) return 0;
  for (Window* w : ThreadWindows()) {
    if (!w->IsCreated()) continue;
    if (windowId == 0 || w->Native()->Id() == windowId) {
      return w->HandleTestMessage(message, wParam, lParam);
    }
  }
  return 0;
}

}  // namespace

std::filesystem::path TestChannel::SocketPath() {
  const std::filesystem::path folder = platform::RuntimeFolder();
  if (folder.empty()) return {};
  return folder / ("crl-ui-test-" + std::to_string(::getpid()) + ".sock");
}

bool TestChannel::Open() {
  if (tChannel.listenFd >= 0) return true;
  if (!UiTestMode()) return false;
  const std::filesystem::path path = SocketPath();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.native().size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());  // a socket of an earlier process with the same id
  // The socket is made with no permission for others from the start, then set to 0600.
  const mode_t old = ::umask(0177);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  tChannel.listenFd = fd;
  tChannel.path = path;
  return true;
}

void TestChannel::Close() {
  for (Client& c : tChannel.clients) ::close(c.fd);
  tChannel.clients.clear();
  if (tChannel.listenFd >= 0) {
    ::close(tChannel.listenFd);
    ::unlink(tChannel.path.c_str());
  }
  tChannel.listenFd = -1;
  tChannel.path.clear();
}

bool TestChannel::IsOpen() { return tChannel.listenFd >= 0; }
std::vector<int> TestChannel::WatchedFds() {
  std::vector<int> fds;
  if (tChannel.listenFd >= 0) fds.push_back(tChannel.listenFd);
  for (const Client& c : tChannel.clients) fds.push_back(c.fd);
  return fds;
}

void TestChannel::Serve() {
  if (tChannel.listenFd < 0) return;
  while (true) {
    const int fd = ::accept4(tChannel.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    ucred peer{};
    socklen_t length = sizeof peer;
    // Only the user who runs the program may drive it.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    tChannel.clients.push_back({fd, {}});
  }
  for (size_t i = 0; i < tChannel.clients.size();) {
    Client& c = tChannel.clients[i];
    uint8_t chunk[256];
    bool closed = false;
    while (true) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        c.buffer.insert(c.buffer.end(), chunk, chunk + n);
        continue;
      }
      closed = n == 0;
      break;
    }
    while (c.buffer.size() >= 24) {
      const int64_t result =
          Dispatch(Read<uint32_t>(c.buffer.data()), Read<uint32_t>(c.buffer.data() + 4),
                   Read<uint64_t>(c.buffer.data() + 8), Read<int64_t>(c.buffer.data() + 16));
      c.buffer.erase(c.buffer.begin(), c.buffer.begin() + 24);
      ::send(tChannel.clients[i].fd, &result, sizeof result, MSG_NOSIGNAL);
    }
    if (closed) {
      ::close(tChannel.clients[i].fd);
      tChannel.clients.erase(tChannel.clients.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace crl::ui
