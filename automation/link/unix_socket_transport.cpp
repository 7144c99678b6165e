#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>

#include "automation/link/link_names.h"
#include "automation/link/native_transport.h"
#include "platform/files/posix_file.h"

namespace crl::link::detail {
namespace {

using platform::UniqueFd;

// The peer's process and user as the kernel recorded them when the connection was made.
bool PeerCredentials(int fd, ucred* out) {
  socklen_t length = sizeof *out;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, out, &length) == 0 && length == sizeof *out;
}

bool SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// Reads the peer's credentials and refuses a peer of another user with `before` + uid + `after`.
bool SameUserPeer(int fd, ucred* peer, std::string_view before, std::string_view after,
                  std::string* error) {
  if (!PeerCredentials(fd, peer)) {
    return SetError(error, SystemErrorText("getsockopt SO_PEERCRED", errno));
  }
  if (peer->uid == getuid()) return true;
  return SetError(error, std::string(before) + std::to_string(peer->uid) + std::string(after));
}

bool PeerIsGone(int error) {
  return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

// One Unix stream socket, one client at a time. The listener binds, accepts one client and then
// closes and unlinks its listening socket, so that a second client finds no socket (and retries)
// instead of connecting into a backlog nobody serves; the next Open binds again.
class UnixSocketTransport final : public NativeTransport {
 public:
  ~UnixSocketTransport() override { Close(); }

  bool Open(const LinkEndpointConfig& config, const std::atomic<bool>& stop,
            std::string* error) override {
    Close();
    listener_ = config.listen;
    name_ = MakePipeName(config.sessionNonce);
    if (name_.empty()) {
      return SetError(error, "the per-user runtime folder is unavailable");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name_.size() >= sizeof address.sun_path) {
      return SetError(error, "the link socket path is too long: " + name_);
    }
    std::memcpy(address.sun_path, name_.c_str(), name_.size() + 1);
    return listener_ ? OpenListener(address, stop, error)
                     : OpenClient(address, config.peerProcessId, stop, error);
  }

  ReadStatus Read(std::string* out, int timeoutMs, const std::atomic<bool>& stop,
                  std::string* error) override {
    if (out == nullptr || !connection_.valid()) return ReadStatus::Closed;
    out->clear();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    for (;;) {
      if (stop.load()) return ReadStatus::Idle;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return ReadStatus::Idle;
      pollfd entry{connection_.get(), POLLIN, 0};
      const int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
      if (ready < 0) {
        if (errno == EINTR) continue;
        SetError(error, SystemErrorText("poll", errno));
        return ReadStatus::Failed;
      }
      if (ready == 0) continue;
      char buffer[kReadChunk];
      const ssize_t count = recv(connection_.get(), buffer, sizeof buffer, 0);
      if (count > 0) {
        out->assign(buffer, static_cast<std::size_t>(count));
        return ReadStatus::Data;
      }
      if (count == 0) return ReadStatus::Closed;
      if (errno == EAGAIN || errno == EINTR) continue;
      if (PeerIsGone(errno)) return ReadStatus::Closed;
      SetError(error, SystemErrorText("recv", errno));
      return ReadStatus::Failed;
    }
  }

  bool Write(std::string_view bytes, const std::atomic<bool>& stop, std::string* error) override {
    if (!connection_.valid()) return false;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
      if (stop.load()) return false;
      const std::size_t piece = std::min(kWriteChunk, bytes.size() - offset);
      const ssize_t count = send(connection_.get(), bytes.data() + offset, piece, MSG_NOSIGNAL);
      if (count > 0) {
        offset += static_cast<std::size_t>(count);
        continue;
      }
      if (count == 0) return false;
      if (errno == EINTR) continue;
      if (PeerIsGone(errno)) return false;
      if (errno != EAGAIN) return SetError(error, SystemErrorText("send", errno));
      // A write has no time limit of its own: it waits until the peer takes the bytes.
      pollfd entry{connection_.get(), POLLOUT, 0};
      if (poll(&entry, 1, kWaitSliceMs) < 0 && errno != EINTR) {
        return SetError(error, SystemErrorText("poll", errno));
      }
    }
    return true;
  }

  void Close() override {
    connection_.Reset();
    CloseListening();
  }

  std::string Name() const override { return name_; }

 private:
  void CloseListening() {
    if (!listening_.valid()) return;
    listening_.Reset();
    unlink(name_.c_str());
  }

  bool OpenListener(const sockaddr_un& address, const std::atomic<bool>& stop, std::string* error) {
    // What stands at the name is a socket left by an instance that died: the runtime folder is
    // the user's own (mode 0700), so nobody else can have put it there.
    unlink(name_.c_str());
    listening_.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening_.valid()) return SetError(error, SystemErrorText("socket", errno));
    if (bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int bindError = errno;
      listening_.Reset();
      return SetError(error, SystemErrorText("bind", bindError));
    }
    // The folder already keeps other users out; the socket's own mode says the same.
    chmod(name_.c_str(), 0600);
    if (listen(listening_.get(), 1) != 0) {
      const int listenError = errno;
      CloseListening();
      return SetError(error, SystemErrorText("listen", listenError));
    }
    UniqueFd client;
    while (!client.valid()) {
      if (stop.load()) {
        CloseListening();
        return false;
      }
      pollfd entry{listening_.get(), POLLIN, 0};
      const int ready = poll(&entry, 1, kWaitSliceMs);
      if (ready < 0 && errno != EINTR) {
        const int pollError = errno;
        CloseListening();
        return SetError(error, SystemErrorText("poll", pollError));
      }
      if (ready <= 0) continue;
      client.Reset(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!client.valid() && errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
        const int acceptError = errno;
        CloseListening();
        return SetError(error, SystemErrorText("accept", acceptError));
      }
    }
    CloseListening();
    ucred peer{};
    if (!SameUserPeer(client.get(), &peer, "link client of user ",
                      " refused: only the same user may connect", error)) {
      return false;
    }
    connection_ = std::move(client);
    return true;
  }

  bool OpenClient(const sockaddr_un& address, std::uint64_t expectedProcess,
                  const std::atomic<bool>& stop, std::string* error) {
    for (;;) {
      if (stop.load()) return false;
      UniqueFd candidate(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!candidate.valid()) return SetError(error, SystemErrorText("socket", errno));
      if (connect(candidate.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
          0) {
        return AcceptServer(std::move(candidate), expectedProcess, error);
      }
      const int connectError = errno;
      // No listener yet, or it is serving another client (its socket is gone meanwhile), or its
      // backlog is full: try again shortly, until the caller's own time-out stops us.
      if (connectError != ENOENT && connectError != ECONNREFUSED && connectError != EAGAIN) {
        return SetError(error, SystemErrorText("connect", connectError));
      }
      candidate.Reset();
      poll(nullptr, 0, kWaitSliceMs);
    }
  }

  bool AcceptServer(UniqueFd candidate, std::uint64_t expectedProcess, std::string* error) {
    ucred peer{};
    if (!SameUserPeer(candidate.get(), &peer, "link endpoint of user ",
                      " refused: it is not this user's", error)) {
      return false;
    }
    if (expectedProcess != 0 && static_cast<std::uint64_t>(peer.pid) != expectedProcess) {
      return SetError(error, "link endpoint is served by process " + std::to_string(peer.pid) +
                                 ", not by process " + std::to_string(expectedProcess) +
                                 " that the session file names");
    }
    connection_ = std::move(candidate);
    return true;
  }

  UniqueFd connection_;
  UniqueFd listening_;
  bool listener_ = false;
  std::string name_;
};

}  // namespace

std::string SystemErrorText(std::string_view call, int error) {
  return std::string(call) + " failed with system error " + std::to_string(error) + " (" +
         std::system_category().message(error) + ")";
}

std::unique_ptr<NativeTransport> CreateNativeTransport() {
  // A peer that vanishes mid-write must end that write, not the process.
  static std::once_flag ignored;
  std::call_once(ignored, [] { signal(SIGPIPE, SIG_IGN); });
  return std::make_unique<UnixSocketTransport>();
}

}  // namespace crl::link::detail
