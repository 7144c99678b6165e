#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crl::link {

// What an endpoint is started with (by value).
struct LinkEndpointConfig {
  // The Hello's "application", the sender of every outgoing message and the prefix of generated
  // message ids. Required.
  std::string applicationId;
  // Names the socket. Required.
  std::string sessionNonce;
  // Sent as the Hello's "capabilities"; not otherwise used.
  std::vector<std::string> capabilities;
  // True binds the socket and waits for a client; false connects to it.
  bool listen = false;
  // For a client: the process that must be serving the socket, as the session file names it;
  // a server of any other process is refused. 0 accepts any process of the same user.
  std::uint64_t peerProcessId = 0;
  // Bound of the send queue and, separately, of the receive queue; 0 counts as 1.
  std::uint64_t maxQueuedMessages = 256;
  // Wait before another attempt after a failed open or a lost connection; at least 10.
  std::int64_t reconnectDelayMs = 100;
  // Period of Heartbeat messages; at least 50.
  std::int64_t heartbeatIntervalMs = 1000;
};

}  // namespace crl::link
