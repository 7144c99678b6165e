#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "automation/link/line_reader.h"
#include "automation/link/link_message.h"
#include "automation/link/link_names.h"
#include "platform/testing/test_sync.h"

namespace crl::link::testing {

// A client that speaks the link by hand, line by line, for tests that need exact bytes on the
// wire. Every wait ends at the shared test deadline.
class RawLinkClient {
 public:
  ~RawLinkClient() {
    if (fd_ >= 0) close(fd_);
  }

  bool Connect(const std::string& nonce) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = MakePipeName(nonce);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return platform::test_sync::Eventually([&] {
      if (fd_ < 0) fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
      }
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
  }

  bool WriteRaw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool Send(MessageType type, platform::Json payload, const std::string& id) {
    return WriteRaw(EncodeLinkMessage(LinkMessage{id, type, "raw", std::move(payload), 0}));
  }

  bool SendHello() {
    platform::Json hello = platform::Json::MakeObject();
    hello.Set("application", "raw");
    return Send(MessageType::Hello, std::move(hello), "raw-hello");
  }

  // The next line; nothing when the peer closed or the deadline passed.
  std::optional<std::string> ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + platform::test_sync::kDeadline;
    for (;;) {
      if (auto line = reader_.NextLine()) return std::string(*line);
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
      if (count <= 0) return std::nullopt;
      reader_.Append(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
  }

  // The next decoded message, heartbeats included unless skipped.
  std::optional<LinkMessage> ReadMessage(bool skipHeartbeats = true) {
    for (;;) {
      const std::optional<std::string> line = ReadLine();
      if (!line) return std::nullopt;
      LinkMessage message;
      if (!DecodeLinkMessage(*line, &message)) return std::nullopt;
      if (skipHeartbeats && message.type == MessageType::Heartbeat) continue;
      return message;
    }
  }

  // True once the peer has hung up.
  bool ClosedByPeer() {
    while (ReadLine()) {
    }
    return true;
  }

 private:
  int fd_ = -1;
  LineReader reader_;
};

// A one-way signal between processes: the parent says "go", the child waits for it.
class GoSignal {
 public:
  GoSignal() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~GoSignal() {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  void Give() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(fds_[1], &byte, 1);
  }
  bool Await() {
    pollfd entry{fds_[0], POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(platform::test_sync::kDeadline.count() * 1000)) <= 0) {
      return false;
    }
    char byte;
    return read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2];
};

}  // namespace crl::link::testing
