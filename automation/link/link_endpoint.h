#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "automation/link/line_reader.h"
#include "automation/link/link_config.h"
#include "automation/link/link_message.h"
#include "platform/json/json.h"

namespace crl::link {

namespace detail {
class NativeTransport;
}

// The longest line a connection may carry; a longer one ends the connection.
inline constexpr std::size_t kMaxLineBytes = 8388608;
// How many message ids are remembered to drop repeated messages.
inline constexpr std::size_t kSeenIdCapacity = 4096;

// One side of the link, kept alive on a thread of its own: it opens the socket as listener or
// client, greets the peer with a Hello, writes the queued messages and heartbeats, reads and
// decodes the peer's lines, drops repeated ids and keeps the rest for its owner, and connects
// again after a lost connection until it is stopped. Owners never block on the socket: they
// queue, poll and drain from their own thread.
//
// Both queues are bounded and nothing already accepted is dropped for room: a full send queue
// refuses the new message, and while the receive queue is full the endpoint stops reading, so a
// flooding peer waits in its own writes instead of losing requests.
class LinkEndpoint {
 public:
  LinkEndpoint();
  ~LinkEndpoint();
  LinkEndpoint(const LinkEndpoint&) = delete;
  LinkEndpoint& operator=(const LinkEndpoint&) = delete;

  // Refuses with "link endpoint is already running" or "link application ID and session nonce
  // are required"; a thread that cannot be started gives the system's text.
  bool Start(LinkEndpointConfig config, std::string* error = nullptr);
  // Not to be called from the endpoint's own thread.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  bool IsPeerReady() const { return peerReady_.load(); }

  // Queues a message for writing. False when not running, for Hello, Heartbeat and Unknown
  // (the endpoint sends the first two itself), for a payload that is not an object, when the
  // send queue is full, and when `connection` is not 0 and not the connection that is up. A
  // message for connection 0 is written on whatever connection is up when its turn comes
  // (right after that connection's Hello); one for a given connection is dropped if that
  // connection ends first.
  bool Send(MessageType type, platform::Json payload, std::string id = {},
            std::uint64_t connection = 0);
  // Every received message in arrival order, each stamped with its connection.
  std::vector<LinkMessage> DrainReceived();
  std::string EndpointName() const;
  std::string LastError() const;
  // The connection now open, numbered from 1 at every Start; 0 while none is.
  std::uint64_t CurrentConnection() const { return currentConnection_.load(); }

 private:
  void Loop();
  // Runs one connection until it is lost or stop is requested.
  void Serve(detail::NativeTransport& transport, std::uint64_t connection);
  // Hands whole lines on while the receive queue has room; `waitForRoom` tells when it had none.
  void HandleBufferedLines(LineReader& lines, std::uint64_t connection, bool* waitForRoom);
  void HandleIncomingLine(std::string_view line, std::uint64_t connection);
  bool WriteNow(detail::NativeTransport& transport, const LinkMessage& message);
  LinkMessage MakeOutgoing(MessageType type, platform::Json payload);
  std::string NextMessageId();  // under the lock
  void RecordError(const std::string& text);
  bool TakeNextToSend(std::uint64_t connection, LinkMessage* out);
  void EndConnection(std::uint64_t connection);
  bool WaitBeforeRetry();
  void WaitForRoom();

  LinkEndpointConfig config_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // stop requested, or room made in the receive queue
  std::deque<LinkMessage> sendQueue_;
  std::deque<LinkMessage> receiveQueue_;
  std::unordered_set<std::string> seenIds_;
  std::deque<std::string> seenOrder_;
  std::string instanceId_;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t connectionCounter_ = 0;
  std::string endpointName_;
  std::string lastError_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> peerReady_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<std::uint64_t> currentConnection_{0};
};

// 16 hexadecimal digits of a random 64-bit value, then 16 of the steady clock in nanoseconds.
std::string MakeInstanceId();

// The capability names as a JSON array of strings.
platform::Json CapabilitiesJson(const std::vector<std::string>& capabilities);

}  // namespace crl::link
